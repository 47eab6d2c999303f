// draw_transform_bench.cpp - the 64 x 64 sprite S64 turned by 30 degrees
// and scaled by 1.5 about its centre (W08a), and scaled only (W08b), at the
// 1000 P_ROT hot spots of the 640 x 400 window: RAS_shape_transform drawing
// the image into its buffer on every call (flags 0) and reusing it (flags
// 2), beside Allegro 4's pivot_scaled_sprite of the same sprite, pivot,
// angle and scale.
#include "allegro_peer.h"
#include "allegro_transform.h"
#include "bench_support.h"
#include "byte_order.h"
#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SEED_P_ROT = 0x7F4A7C15;
constexpr int32_t S64_SIDE = 64;
constexpr int32_t HOT = 32; // S64's hot spot, its centre
constexpr RAS_FIXED SCALE = 0x18000;

// P_ROT: x = 70 + (r & 0xFFFF) % 500, y = 70 + (r >> 16) % 260, far enough
// from the edges that the turned and scaled sprite stays inside.
std::vector<Position> MakePositionsRotated() {
    std::vector<Position> p;
    uint32_t state = SEED_P_ROT;
    for (int32_t i = 0; i < DRAW_COUNT; i++) {
        const uint32_t r = XorShift32(state);
        p.push_back(Position{70 + int32_t((r & 0xFFFF) % 500), 70 + int32_t((r >> 16) % 260)});
    }
    return p;
}

struct TransformCase {
    Bytes sprite = MakeS64();
    std::vector<Position> positions = MakePositionsRotated();
    BufPair buffers{size_t(DRAW_WINDOW_W) * DRAW_WINDOW_H, size_t(S64_SIDE) * S64_SIDE};
    Picture window{buffers.a(), DRAW_WINDOW_W, DRAW_WINDOW_H};
    Bytes table; // one entry: S64 with its hot spot on (32, 32)
    allegro_peer::Bitmap *target = nullptr;
    allegro_peer::Bitmap *allegro_sprite = nullptr;
    std::string error;

    TransformCase() {
        Picture src{sprite.data(), S64_SIDE, S64_SIDE};
        const int32_t size = RAS_shape_scan(&src.pane, 0, HOT, HOT, nullptr);
        if (size < RAS_SHAPE_HEADER) {
            error = "RAS_shape_scan failed: " + std::to_string(size);
            return;
        }
        table.assign(16 + size_t(size), 0);
        std::memcpy(table.data(), "1.10", 4);
        PutLE32(table.data() + 4, 1);
        PutLE32(table.data() + 8, 16);
        RAS_shape_scan(&src.pane, 0, HOT, HOT, table.data() + 16);
        std::memset(buffers.a(), 0, size_t(DRAW_WINDOW_W) * DRAW_WINDOW_H);
        // Every sprite must be drawn, and wholly: about 2.25 times its 2411
        // visible pixels each.
        for (const Position &p : positions) {
            if (RAS_shape_transform(&window.pane, table.data(), 0, p.x, p.y, buffers.b(), 300,
                                    SCALE, SCALE, 0) != 0) {
                error = "RAS_shape_transform did not draw at " + std::to_string(p.x) + "," +
                        std::to_string(p.y);
                return;
            }
        }
        static const bool allegro = allegro_peer::Start();
        if (allegro) {
            target = allegro_peer::MakeBitmap(buffers.a(), DRAW_WINDOW_W, DRAW_WINDOW_H);
            allegro_sprite = allegro_peer::MakeBitmap(sprite.data(), S64_SIDE, S64_SIDE);
        }
    }
};

TransformCase &Case() {
    static std::unique_ptr<TransformCase> c;
    if (!c) {
        c = std::make_unique<TransformCase>();
    }
    return *c;
}

void Row(const std::string &workload, const std::string &name,
         std::function<std::string(TransformCase &)> body) {
    RegisterCaseRow<TransformCase>(workload + "/" + name, Case, DRAW_COUNT, "sprite", body);
}

void RegisterWorkload(const std::string &workload, int32_t angle) {
    for (const int32_t flags : {0, RAS_TRANSFORM_IMAGE_READY}) {
        Row(workload, "ras_shape_transform_flags" + std::to_string(flags),
            [angle, flags](TransformCase &c) {
                for (const Position &p : c.positions) {
                    RAS_shape_transform(&c.window.pane, c.table.data(), 0, p.x, p.y, c.buffers.b(),
                                        angle, SCALE, SCALE, flags);
                }
                return std::string();
            });
    }
    Row(workload, "allegro_pivot_scaled_sprite", [angle](TransformCase &c) {
        if (!c.target || !c.allegro_sprite) {
            return std::string(allegro_peer::StartError());
        }
        for (const Position &p : c.positions) {
            allegro_peer::PivotScaledSprite(c.target, c.allegro_sprite, p.x, p.y, HOT, HOT, angle,
                                            SCALE);
        }
        return std::string();
    });
}

const bool registered = [] {
    RegisterWorkload("W08a_rotscale_30deg_1p5", 300);
    RegisterWorkload("W08b_scale_1p5", 0);
    return true;
}();

} // namespace
