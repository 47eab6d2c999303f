# dosbox_display.sh - sourced by the scripts that need DOSBox's window: a
# virtual X display (Xvfb) for it, a key typed into it, and its picture.
# Source scripts/setup.sh first; the packages are installed on demand.
#
#   display_start          starts Xvfb on a display it picks itself; sets
#                          display (":N") for DISPLAY=$display and
#                          DOSBOX_VIDEO=x11 runs of scripts/dosbox_run.sh
#   display_press_key      types the space bar into DOSBox's window
#   display_grab FILE.png  writes DOSBox's window as a picture
#   display_stop           ends Xvfb (the caller's EXIT trap should call it)

display=
display_pid=
display_folder=

display_start() {
    need_packages "${SCREENSHOT_PACKAGES[@]}"
    display_folder=$(mktemp -d)
    # Xvfb names the display it took on descriptor 3.
    Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$display_folder/display" >/dev/null 2>&1 &
    display_pid=$!
    for _ in $(seq 50); do
        [[ -s $display_folder/display ]] && break
        sleep 0.1
    done
    if [[ ! -s $display_folder/display ]]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    display=:$(tr -dc '0-9' <"$display_folder/display")
}

# The first DOSBox window on the display, waiting up to 20 s for one.
display_dosbox_window() {
    DISPLAY=$display timeout 20 xdotool search --sync --name DOSBox | head -n 1
}

display_press_key() {
    DISPLAY=$display xdotool windowfocus --sync "$(display_dosbox_window)" key space
}

display_grab() {
    DISPLAY=$display import -window "$(display_dosbox_window)" "$1"
}

display_stop() {
    [[ -n $display_pid ]] && kill "$display_pid" 2>/dev/null
    [[ -n $display_folder ]] && rm -rf "$display_folder"
    display_pid=
    display_folder=
}
