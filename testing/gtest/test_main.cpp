// The test program's main. Every test runs with the fatal path throwing, so that a regression
// that reaches it fails that one test instead of ending the whole program with exit code 255;
// a test that needs the real report opts out with ScopedRealFatalPath.
#include <gtest/gtest.h>

#include <optional>

#include "testing/fatal_capture.h"

namespace ndr::testing {
namespace {

class FatalThrowsListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& /*test*/) override { fatal_throws_.emplace(); }
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override { fatal_throws_.reset(); }

 private:
  std::optional<ScopedFatalThrows> fatal_throws_;
};

}  // namespace
}  // namespace ndr::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The listeners own what is appended.
  ::testing::UnitTest::GetInstance()->listeners().Append(new ndr::testing::FatalThrowsListener);
  return RUN_ALL_TESTS();
}
