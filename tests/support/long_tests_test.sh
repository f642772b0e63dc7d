#!/bin/sh
# The TEST-size check fails on a body of 61 lines, named on one line or two, and passes a body of
# 60 and a test on one line. Usage: long_tests_test.sh CHECK_SCRIPT
check=$1
dir=$(mktemp -d) || exit 2
trap 'rm -f "$dir/long_test.cpp" "$dir/short_test.cpp"; rmdir "$dir"' EXIT
# A test whose body runs from its opening brace's line to its closing brace's, N lines on.
body() {
  i=1
  while [ "$i" -lt "$1" ]; do echo "  EXPECT_EQ($i, $i);"; i=$((i + 1)); done
  echo "}"
}
{
  echo "TEST(Sizes, OneLine) { EXPECT_TRUE(true); }"
  echo "TEST(Sizes, Sixty) {"; body 60
  echo "TEST(Sizes, SixtyOne) {"; body 61
  echo "TEST_F(SizesFixture,"; echo "       AVeryLongNameOnTwoLines) {"; body 61
} >"$dir/long_test.cpp"
{
  echo "TEST(Sizes, OneLine) { EXPECT_TRUE(true); }"
  echo "TEST(Sizes, Sixty) {"; body 60
} >"$dir/short_test.cpp"
said=$(awk -f "$check" "$dir/long_test.cpp") && { echo "the check passed 61 lines: $said"; exit 1; }
want="$dir/long_test.cpp:63: error: TEST(Sizes, SixtyOne) has 61 lines (threshold 60) [test-size]
$dir/long_test.cpp:125: error: TEST_F(SizesFixture, has 61 lines (threshold 60) [test-size]"
[ "$said" = "$want" ] || { printf 'the check said:\n%s\nnot:\n%s\n' "$said" "$want"; exit 1; }
said=$(awk -f "$check" "$dir/short_test.cpp") || { echo "the check failed 60 lines: $said"; exit 1; }
