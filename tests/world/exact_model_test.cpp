// labels: world tool slow
// The exact arithmetic against an independent model: python's fractions with
// every rounding written out (64-bit and 24-bit significands, nearest even,
// subnormals), and a sine table from a high-precision series instead of libm.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "fixtures/tools.hpp"
#include "world/transform/angle_table.hpp"
#include "world/transform/orientation.hpp"
#include "world/transform/vector_transform.hpp"

using namespace kelva_world::transform;

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
// Which NaN payload comes out is not part of the contract.
std::string f32_text(float v) { return std::isnan(v) ? std::string("nan") : fmt::format("{:08x}", bits(v)); }

std::string ext_text(ExtendedFloat v) { return fmt::format("{:04x} {:016x}", v.sign_exponent(), v.significand()); }

class Sampler {
public:
    explicit Sampler(std::uint64_t seed) : rng_(seed) {}
    std::uint64_t next() { return rng_(); }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

    // Extended values that reach every rounding path: ordinary magnitudes, the
    // edges of the exponent range (overflow, subnormal results), subnormal and
    // zero inputs, infinities.
    ExtendedFloat extended() {
        const std::uint16_t sign = below(2) ? 0x8000 : 0;
        const std::uint64_t m = next() | (1ull << 63);
        switch (below(12)) {
            case 0: return ExtendedFloat::from_bits(sign, 0);
            case 1: return ExtendedFloat::from_bits(sign, m >> (1 + below(63)));  // subnormal
            case 2: return ExtendedFloat::from_bits(sign | (32766 - below(8)), m);  // near overflow
            case 3: return ExtendedFloat::from_bits(sign | (1 + below(8)), m);  // near the subnormal range
            case 4: return ExtendedFloat::from_bits(sign | 0x7FFF, 1ull << 63);  // infinity
            case 5: return ExtendedFloat::from_bits(sign | (16383 - 8192 + below(16)), m);  // squares underflow
            case 6: return ExtendedFloat::from_f32(f32());
            default: return ExtendedFloat::from_bits(sign | (16383 - 40 + below(80)), m);
        }
    }
    // A second operand chosen against the first: cancelling, tying, or far away.
    ExtendedFloat partner(ExtendedFloat a) {
        const std::uint16_t se = a.sign_exponent(), e = se & 0x7FFF;
        if (e == 0 || e == 0x7FFF || e < 70) return extended();
        switch (below(5)) {
            case 0: return ExtendedFloat::from_bits(se ^ 0x8000, a.significand() ^ (next() & 0xFFFF));  // cancels
            case 1: return ExtendedFloat::from_bits((se & 0x8000) | (e - 64), 1ull << 63);  // half an ulp: a tie
            case 2: return ExtendedFloat::from_bits((se & 0x8000) | (e - 64), next() | (1ull << 63));  // near a tie
            case 3: return ExtendedFloat::from_bits(se ^ (below(2) ? 0x8000 : 0), a.significand() >> below(3) | (1ull << 63));
            default: return extended();
        }
    }
    float f32() {
        switch (below(8)) {
            case 0: return std::bit_cast<float>(static_cast<std::uint32_t>(next()) & 0x807FFFFFu);  // subnormal or zero
            case 1: return std::bit_cast<float>(static_cast<std::uint32_t>(next()) | 0x7F000000u);  // large or special
            case 2: return std::bit_cast<float>(static_cast<std::uint32_t>((next() & 0x8000000Fu) | ((140u + below(20)) << 23)));
            case 3: return static_cast<float>(static_cast<std::int64_t>(below(2000)) - 1000) * 0.5f;  // halves
            default: return std::bit_cast<float>(static_cast<std::uint32_t>(((next() & 0x807FFFFFu)) | ((100u + below(60)) << 23)));
        }
    }
    std::int32_t i32() {
        static const std::int32_t edges[] = {0, 1, -1, INT32_MIN, INT32_MAX, 16777217, -16777217, 2147483520, 2147483584};
        if (below(3) == 0) return edges[below(std::size(edges))];
        if (below(2)) return static_cast<std::int32_t>(next());
        return static_cast<std::int32_t>(static_cast<std::int64_t>(below(200000)) - 100000);
    }
    std::uint16_t angle() { return static_cast<std::uint16_t>(next()); }
    OrientationMatrix matrix() {
        switch (below(3)) {
            case 0: return rotation_matrix({angle(), angle(), angle()});
            case 1: return closed_form_rotation_matrix({angle(), angle(), angle()});
            default: {
                OrientationMatrix m;
                for (float* v = &m.r0.x; v <= &m.r2.z; ++v) *v = below(4) ? f32() : static_cast<float>(below(5)) - 2.0f;
                return m;
            }
        }
    }

private:
    std::mt19937_64 rng_;
};

std::string matrix_text(const OrientationMatrix& m, bool result = false) {
    std::string out;
    for (const float* v = &m.r0.x; v <= &m.r2.z; ++v)
        out += (out.empty() ? "" : " ") + (result ? f32_text(*v) : fmt::format("{:08x}", bits(*v)));
    return out;
}
std::string matrix_result(const OrientationMatrix& m) { return matrix_text(m, true); }

template <class T, std::size_t N>
std::string result_text(const kelva_base::Result<std::array<T, N>>& r) {
    if (!r.ok()) return "x";
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ' ';
        if constexpr (std::is_same_v<T, float>) out += f32_text((*r)[i]);
        else out += std::to_string((*r)[i]);
    }
    return out;
}

}  // namespace

TEST(ExactModel, ArithmeticTableMatricesAndTransformsAgreeBitForBit) {
    KELVA_REQUIRE_TOOL("python3");
    Sampler s(0xE87E17DEDull);
    std::ostringstream cases;
    std::vector<std::string> ours;
    auto add_case = [&](const std::string& input, std::string result) {
        cases << input << '\n';
        ours.push_back(std::move(result));
    };
    auto ext_result = [](ExtendedFloat v) {
        const bool is_nan = (v.sign_exponent() & 0x7FFF) == 0x7FFF && (v.significand() << 1) != 0;
        return is_nan ? std::string("nan") : ext_text(v);
    };

    for (int i = 0; i < 8000; ++i) {
        const ExtendedFloat a = s.extended();
        const ExtendedFloat b = s.partner(a);
        add_case("mul " + ext_text(a) + " " + ext_text(b), ext_result(a * b));
        add_case("add " + ext_text(a) + " " + ext_text(b), ext_result(a + b));
        add_case("add " + ext_text(a) + " " + ext_text(-b), ext_result(a - b));
        add_case("narrow " + ext_text(a), f32_text(a.to_f32()));
        const float f = s.f32(), g = s.f32();
        add_case(fmt::format("fmul {:08x} {:08x}", bits(f), bits(g)), f32_text(kelva_base::f32_mul(f, g)));
        const std::int32_t n = s.i32();
        add_case(fmt::format("i2f {}", n), fmt::format("{:08x}", bits(kelva_base::f32_from_i32(n))));
        for (auto [mode, name] : {std::pair{kelva_base::IntRounding::NearestEven, "n"},
                                  std::pair{kelva_base::IntRounding::TowardZero, "z"}}) {
            auto r = kelva_base::checked_f32_to_i32(f, mode);
            add_case(fmt::format("cvt {} {:08x}", name, bits(f)), r ? std::to_string(*r) : "x");
        }
    }
    for (std::size_t i = 0; i < angle_table_size; ++i)
        add_case(fmt::format("table {}", i), fmt::format("{:08x}", bits(angle_table_value(i))));

    for (int i = 0; i < 1000; ++i) {
        const AxisAngles a{s.angle(), s.angle(), s.angle()};
        const std::string angles = fmt::format("{} {} {}", a.x, a.y, a.z);
        const OrientationMatrix start = i % 2 ? OrientationMatrix::identity() : s.matrix();
        OrientationMatrix kept = start, rounded = start;
        rotate_matrix_by_angles(kept, a);
        rotate_matrix_by_angles_rounded(rounded, a);
        add_case("mat kept " + angles + " " + matrix_text(start), matrix_result(kept));
        add_case("mat rounded " + angles + " " + matrix_text(start), matrix_result(rounded));
        add_case("mat closed " + angles, matrix_result(closed_form_rotation_matrix(a)));
        add_case("mat closedr " + angles, matrix_result(closed_form_rotation_matrix_rounded(a)));

        const OrientationMatrix m = s.matrix();
        const IntPoint p{s.i32(), s.i32(), s.i32()};
        const std::string pt = fmt::format("{} {} {}", p[0], p[1], p[2]);
        add_case("amt 0 " + matrix_text(m) + " " + pt, result_text(actor_matrix_transform(m, p)));
        add_case("amt 1 " + matrix_text(m) + " " + pt, result_text(actor_matrix_transform_transposed(m, p)));
        const FloatPoint v{s.f32(), s.f32(), s.f32()};
        const std::string vt = fmt::format("{:08x} {:08x} {:08x}", bits(v[0]), bits(v[1]), bits(v[2]));
        add_case("ast " + matrix_text(m) + " " + vt, result_text(actor_stored_transform(m, v)));
        add_case("amp " + matrix_text(m) + " " + vt + " " + pt, result_text(actor_model_point(m, v, p)));
        const std::uint32_t angle = static_cast<std::uint32_t>(s.next());
        add_case(fmt::format("off {} {} {}", p[0], p[2], angle), result_text(offset_rotation({p[0], p[2]}, angle)));
        const std::int32_t d = s.i32();
        add_case(fmt::format("fwd {} {} {}", pt, angle, d), result_text(forward_translation(p, angle, d)));
        add_case("q8 " + vt, result_text(animation_vertex_q8(v)));
    }

    const std::string model = std::string(KELVA_SOURCE_DIR) + "/tests/world/exact_model.py";
    auto result = kelva_fixtures::run_command({"python3", model}, cases.str());
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out), inputs(cases.str());
    std::string expected, input;
    std::size_t i = 0, mismatches = 0;
    while (std::getline(lines, expected) && i < ours.size()) {
        std::getline(inputs, input);
        if (expected != ours[i] && ++mismatches <= 10)
            ADD_FAILURE() << input << "\n  model: " << expected << "\n  ours:  " << ours[i];
        ++i;
    }
    EXPECT_EQ(i, ours.size());
    EXPECT_EQ(mismatches, 0u);
}
