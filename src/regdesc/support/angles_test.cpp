#include <regdesc/support/angles.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace regdesc {
namespace {

// Each named constant is, bit for bit, the literal or expression it replaced: a
// different last bit would change output bytes.
static_assert(angle_pi == 3.14159265358979323846);
static_assert(angle_pi == 3.141592653589793);
static_assert(angle_pi_float == 3.1415927f);
static_assert(angle_pi_float == 3.14159265358979323846f);
static_assert(angle_pi_float == static_cast<float>(3.14159265358979323846));
static_assert(angle_half_pi == 1.5707963267948966);
static_assert(full_turn == 2 * 3.14159265358979323846);
static_assert(full_turn_float == 6.2831855f);
static_assert(full_turn_float == static_cast<float>(2 * 3.14159265358979323846));
static_assert(rounded_full_turn == 6.2831853072);
static_assert(rounded_full_turn != full_turn);  // the rounded turn is not 2 pi in double
static_assert(rounded_full_turn_float == 6.2831853072f);

// The same comparisons at run time on the bit patterns, where a compiler could fold the
// static ones differently from the code that uses them.
TEST(AngleConstants, MatchTheLiteralsTheyReplaceBitForBit) {
  struct DoubleCase { const char* name; double constant; double literal; };
  const DoubleCase doubles[] = {{"pi", angle_pi, 3.14159265358979323846},
                                {"half_pi", angle_half_pi, 1.5707963267948966},
                                {"rounded_turn", rounded_full_turn, 6.2831853072}};
  for (const DoubleCase& c : doubles) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.constant), std::bit_cast<std::uint64_t>(c.literal));
  }
  struct FloatCase { const char* name; float constant; float literal; };
  const FloatCase floats[] = {{"pi", angle_pi_float, 3.1415927f},
                              {"turn", full_turn_float, 6.2831855f},
                              {"rounded_turn", rounded_full_turn_float, 6.2831853072f}};
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.constant), std::bit_cast<std::uint32_t>(c.literal));
  }
}

// Whole turns are added or taken away until the angle lies in [0, range]; the ends
// themselves stay, far-off values go through fmod, not a number stays not a number.
TEST(WrapOrientation, BringsAnglesIntoOneTurn) {
  const float turn = full_turn_float;
  struct Case { const char* name; float in; float out; };
  const Case cases[] = {
      {"inside", 1.0f, 1.0f},
      {"zero", 0.0f, 0.0f},
      {"full_turn_stays", turn, turn},
      {"one_below", -1.0f, -1.0f + turn},
      {"one_above", turn + 1.0f, (turn + 1.0f) - turn},
      {"needs_three_turns", -1.0f - 2 * turn, (((-1.0f - 2 * turn) + turn) + turn) + turn},
      {"far_off", 1000.0f, std::fmod(1000.0f, turn)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrapOrientation(c.in, turn), c.out);
  }
  const float half = angle_pi_float;
  EXPECT_EQ(wrapOrientation(-0.5f, half), -0.5f + half);
  EXPECT_TRUE(std::isnan(wrapOrientation(std::numeric_limits<float>::quiet_NaN(), turn)));
}

}  // namespace
}  // namespace regdesc
