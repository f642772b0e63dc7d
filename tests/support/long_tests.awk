# Holds the body of every GoogleTest test to the 60 lines that readability-function-size holds a
# function to. clang-tidy cannot: the function a TEST becomes is named inside GoogleTest's macro,
# in a system header, so its finding is dropped. Counted as clang-tidy counts, from the line of
# the opening brace to the line of the closing one, which clang-format puts in column 0.
#   awk -f tests/support/long_tests.awk FILE...   (fails, naming each, when one is longer)
BEGIN { limit = 60; found = 0 }
FNR == 1 { inTest = 0 }
/^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(/ {
  inTest = 1; start = FNR; open = 0; name = $0; sub(/ *\{ *$/, "", name)
  if ($0 ~ /\} *$/) inTest = 0  # the whole test on its line
}
inTest && open == 0 && /\{ *$/ { open = FNR }
inTest && open > 0 && /^\}/ {
  if (FNR - open > limit) {
    printf "%s:%d: error: %s has %d lines (threshold %d) [test-size]\n", FILENAME, start, name,
           FNR - open, limit
    found = 1
  }
  inTest = 0
}
END { exit found }
