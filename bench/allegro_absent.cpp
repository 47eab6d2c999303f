// allegro_absent.cpp - the peer's calls in a build without Allegro 4, such
// as the 32-bit one (Allegro's i386 package cannot be installed beside the
// amd64 one). Start and StartFli fail, so the Allegro rows report why and
// call nothing else; the other calls exist only for the programs to link,
// and make or draw nothing.
#include "allegro_fade.h"
#include "allegro_fli.h"
#include "allegro_pane.h"
#include "allegro_peer.h"
#include "allegro_text.h"
#include "allegro_transform.h"

namespace allegro_peer {

bool Start() {
    return false;
}

bool StartFli() {
    return false;
}

const char *StartError() {
    return "Allegro is not in this build";
}

Bitmap *MakeBitmap(const uint8_t *, int32_t, int32_t) {
    return nullptr;
}
void FreeBitmap(Bitmap *) {}
int32_t EncodeRle(Bitmap *) {
    return -1;
}
void Read(const Bitmap *, uint8_t *) {}
void Fill(Bitmap *, uint8_t) {}

RleSprite *MakeRleSprite(Bitmap *) {
    return nullptr;
}
void FreeRleSprite(RleSprite *) {}
void DrawRle(Bitmap *, const RleSprite *, int32_t, int32_t) {}
void DrawMasked(Bitmap *, Bitmap *, int32_t, int32_t) {}
void SetLitTranslation(const uint8_t *) {}
void DrawLitRle(Bitmap *, const RleSprite *, int32_t, int32_t) {}

void Line(Bitmap *, int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void FastLine(Bitmap *, int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void Ellipse(Bitmap *, int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void EllipseFill(Bitmap *, int32_t, int32_t, int32_t, int32_t, uint8_t) {}

Bitmap *SubBitmap(Bitmap *, int32_t, int32_t, int32_t, int32_t) {
    return nullptr;
}
const uint8_t *RowAddress(const Bitmap *, int32_t) {
    return nullptr;
}
void Write(Bitmap *, const uint8_t *) {}
void RectFill(Bitmap *, int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void Blit(const Bitmap *, Bitmap *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
Bitmap *MakeCheckerPattern() {
    return nullptr;
}
void PatternFill(Bitmap *, Bitmap *, int32_t, int32_t, int32_t, int32_t, uint8_t) {}

Fade *MakeFade(const uint8_t *, const uint8_t *) {
    return nullptr;
}
void FreeFade(Fade *) {}
uint8_t FadeInterpolate(Fade *, int32_t) {
    return 0;
}

int32_t PlayFli(const uint8_t *, int32_t, const uint8_t *, int32_t, int32_t) {
    return -1;
}

Font *MakeFont(const uint8_t *, int32_t, int32_t) {
    return nullptr;
}
void FreeFont(Font *) {}
void TextOut(Bitmap *, const Font *, const char *, int32_t, int32_t, int32_t, int32_t) {}

void PivotScaledSprite(Bitmap *, Bitmap *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

} // namespace allegro_peer
