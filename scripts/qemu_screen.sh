# qemu_screen.sh - QEMU's screen during a run of RASTEST /WAIT, for
# boot_test.sh qemu and qemu_screenshot.sh (sourced after they set root).

# qemu_run_with_screen ADAPTER DIR PPM COMMAND... runs the command through
# boot_run.sh qemu with QEMU's monitor on two FIFOs; once the port output
# holds the start of RASTEST.BIN's last write (the DAC, 768 bytes), the
# last screen stays for RASTEST's five seconds of /WAIT, and the monitor's
# screendump writes it to PPM. Prints boot_run.sh's output; returns its status.
qemu_run_with_screen() {
    local adapter=$1 dir=$2 ppm=$3
    shift 3
    local fifos runner drain monitor cat_pid status=0 i j try
    fifos=$(mktemp -d)
    mkfifo "$fifos/monitor.in" "$fifos/monitor.out"
    # Both FIFOs are held open read-write here too, so that no open or
    # write waits for QEMU, whether it has started or ended; its answers
    # are drained.
    exec {monitor}<>"$fifos/monitor.in" {drain}<>"$fifos/monitor.out"
    cat <&"$drain" >/dev/null &
    cat_pid=$!
    rm -f "$ppm"
    QEMU_MONITOR=$fifos/monitor BOOT_LOG=$fifos/port.log \
        "$root/scripts/boot_run.sh" qemu "$adapter" "$dir" "$@" >"$fifos/run.log" 2>&1 &
    runner=$!
    # The DAC is written after the last screen, so once its write begins
    # the screen is final. The screendump is asked for again until the
    # picture is there, for a monitor that is slow to answer under load.
    for ((i = 0; i < 3000; i++)); do
        if [[ -f $fifos/port.log ]] &&
            grep -qE '^@@QB WRITE RASTEST.BIN [0-9]+ 768$' "$fifos/port.log"; then
            for ((try = 0; try < 4; try++)); do
                kill -0 "$runner" 2>/dev/null || break
                echo "screendump $ppm" >&"$monitor"
                for ((j = 0; j < 10; j++)); do
                    [[ -s $ppm ]] && break 2
                    sleep 0.1
                done
            done
            break
        fi
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.1
    done
    wait "$runner" || status=$?
    kill "$cat_pid" 2>/dev/null
    exec {monitor}>&- {drain}<&-
    cat "$fifos/run.log"
    rm -rf "$fifos"
    return $status
}

# screen_matches_result RESULT.BIN PPM [DIFF.png]: the screen in PPM must be
# RESULT.BIN's last record shown through its DAC, each 6-bit level v as
# QEMU shows it, v * 4 + (v & 1) * 3. Prints the number of pixels that
# differ (ImageMagick's compare) and returns 1 when there are any; DIFF.png
# receives compare's picture of them.
screen_matches_result() {
    local result=$1 ppm=$2 diff=${3:-null:} w h count tmp
    read -r w h count < <(od -An -t u4 -j 20 -N 12 "$result")
    local record=$((16 + w * h))
    tmp=$(mktemp -d)
    dd if="$result" of="$tmp/screen.gray" bs=65536 skip=$((32 + (count - 1) * record + 16)) \
        count=$((w * h)) iflag=skip_bytes,count_bytes 2>/dev/null
    local v
    for v in $(od -An -v -t u1 -j $((32 + count * record)) -N 768 "$result"); do
        printf "\\$(printf %03o $((v * 4 + (v & 1) * 3)))"
    done >"$tmp/dac.rgb"
    local differ
    convert -size "${w}x$h" -depth 8 "gray:$tmp/screen.gray" \
        \( -size 256x1 -depth 8 "rgb:$tmp/dac.rgb" \) -interpolate integer -clut "$tmp/expected.ppm"
    differ=$(compare -metric AE "$tmp/expected.ppm" "$ppm" "$diff" 2>&1)
    rm -rf "$tmp"
    echo "$differ"
    [[ $differ == 0 ]]
}
