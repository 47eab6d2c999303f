#include "celcut.h"
#include "raster.h"

int main() {
    return 0;
}
