#include <gtest/gtest.h>
#include <malloc.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Each death test re-runs the binary, so it starts from fresh module state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Fixtures of megabytes go back to the system when freed, so that the
  // process each end-to-end run forks from stays small and quick to copy.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return RUN_ALL_TESTS();
}
