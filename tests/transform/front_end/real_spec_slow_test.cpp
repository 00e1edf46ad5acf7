// RealSpec layout against the size query at the orders above 22, for every 128-bit variant.
#include <gtest/gtest.h>

#include <string>

#include "real_spec_layout_check.h"

namespace qx {
namespace {

using test::SpecMembers;

class SpecLayoutSlow : public ::testing::TestWithParam<SpecMembers> {};

TEST_P(SpecLayoutSlow, TablesLieInsideTheQueriedBlock) {
  const SpecMembers& m = GetParam();
  for (int order = 23; order <= m.lastBuiltOrder; ++order) {
    ASSERT_NO_FATAL_FAILURE(test::CheckSpecLayout(m, order)) << order;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, SpecLayoutSlow, ::testing::ValuesIn(test::kSpecMembers),
                         [](const ::testing::TestParamInfo<SpecMembers>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace qx
