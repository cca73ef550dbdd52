// interp1, interpn and unwrap written as OXE text: the methods, ties and
// ends, extrapolation, shapes of the values and queries, and refusals.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Pins what each method letter returns at the same query, so that ties and ends cannot shift
// unnoticed. Between the values 20 and 30, the query 2.5 gives 25 by default, 20 with '<', 30 with
// '>' and 20 with 'n', where a tie goes to the lower coordinate and 2.6 already gives 30. Outside
// the coordinates the result is nan unless a scalar replacement follows the method, and a complex
// replacement such as 1i makes the result complex. The unsorted errors are read back through
// lasterror, since their identifier is what matters.
TEST(Numerics, Interpolation) {
  // With a matrix y, a query vector is shared by the columns and each query fills one row: for y =
  // [1 10; 2 20; 3 30], the query 2.5 gives the row 2.5, 25. A query matrix with as many columns
  // as y is read column by column instead, so the second column of [1.5 2.5; 3 1] yields 25 and
  // 10. The cubic results are not those of the sampled parabola in the end intervals: for the
  // squares 0, 1, 4, 9, 16 the query 0.5 gives 0.3125 and not 0.25.
  const test::LangCase cases[] = {
      // interp1 methods on the nodes and between them
      {"x = interp1([1 2 3], [10 20 30], 2.5), y = interp1([1 2 3], [10 20 30], [2.5 2.6], 'n')",
       "x =\n        25\ny =\n        20        30\n"},
      {"x = interp1([1 2 3], [10 20 30], 2.5, '<'), y = interp1([1 2 3], [10 20 30], 2.5, '>'), z = interp1([1 2 3], [10 20 30], 3, '>')",
       "x =\n        20\ny =\n        30\nz =\n        20\n"},
      // The last coordinate lies in the last interval.
      {"x = interp1([1 2 3], [10 20 30], 3), y = interp1([1 2 3], [10 20 30], 3, '<')",
       "x =\n        30\ny =\n        20\n"},
      {"x = interp1([1 2 3], [10 20 30], [4 NaN 0]), y = interp1([1 2 3], [10 20 30], 4, 'l', 0), z = interp1([1 2 3], [10 20 30], 4, 'l', 1i)",
       "x =\n       nan       nan       nan\ny =\n         0\nz =\n       0 +      1j\n"},
      // Without coordinates the points are 1, 2, ..., n and n itself is outside.
      {"x = interp1([10 20 30], 2.5, 'l'), y = interp1([10 20 30], 3, 'l'), z = interp1([10 20 30], 2.5, '')",
       "x =\n        25\ny =\n       nan\nz =\n        25\n"},
      // Coordinates that are not monotonic raise the error "OXE:unsorted".
      {"try, interp1([3 2 1], [1 2 3], 2), catch, e = lasterror(); disp(e.identifier), disp(e.message), end",
       "OXE:unsorted\nCoordinates are not monotonic\n"},
      {"try, interp1([1 NaN 3], [1 2 3], 2), catch, e = lasterror(); disp(e.identifier), end",
       "OXE:unsorted\n"},
      {"x = interp1([1 2], [0 1], 1.5, 'c')",
       "x =\n       0.5\n"},
      {"x = interp1([1 2 3], [10 20 30], 2.5, 's')", "", kUnknownOption, "Unknown option"},
      {"x = interp1([1 2 3], [10 20 30], 2.5, 'linear', [1 2])", "", kNonScalarArg, "Non-scalar argument"},
      {"format long; x = interp1([1 2 3 4], [0 1 0 1], [1.5 2.5 3.5], 'c'), y = interp1([1 2 3 4], [0 1 0 1], [1.5 2.5 3.5], 'p')",
       "x =\n    0.687500000000000    0.500000000000000    0.312500000000000\ny =\n    0.687500000000000    0.500000000000000    0.312500000000000\n"},
      {"format long; x = interp1(0:4, [0 1 4 9 16], [0.5 3.5], 'cubic'), y = interp1(0:4, [0 1 2 3 5], 3.5, 'p')",
       "x =\n    0.312500000000000   12.312500000000000\ny =\n    3.906250000000000\n"},
      // Columns of y share the queries or take their own.
      {"x = interp1([1; 2; 3], [1 10; 2 20; 3 30], [1.5 2.5 2 3])",
       "x =\n       1.5        15\n       2.5        25\n         2        20\n         3        30\n"},
      {"x = interp1([1; 2; 3], [1 10; 2 20; 3 30], [1.5 2.5; 3 1])",
       "x =\n       1.5        25\n         3        10\n"},
      {"x = interp1([1 2 3], [1 2; 3 4], 1.5)", "", kBadDim, "Bad dimension"},
      {"x = interp1([1 2 3], [1 2 3], [1 2; 2 3])", "", kBadDim, "Bad dimension"},
      {"x = interp1([1 2 3], [1+1i 2 3], 1.5), y = interp1(int8([1 2 3]), single([2 4 6]), uint8(2))",
       "x =\n     1.5 +    0.5j\ny =\n         4\n"},
      {"x = interp1([1 2 3], [1 2 3], zeros(1, 0))",
       "x =\n []\n"},
      // interpn on grids, ascending or descending
      {"x = interpn([3 2 1], [1 2 3], 2), y = interpn([1 2 3], [10 20 30], [1.5 3 4])",
       "x =\n         2\ny =\n        15        30       nan\n"},
      {"x = interpn([1 2], [1 2 3], [1 2 3; 4 5 6], 1.5, 2.5), y = interpn([1 2], [1 2 3], [1 2 3; 4 5 6], [1 2], [3 1], 'n')",
       "x =\n         4\ny =\n         3         4\n"},
      {"x = interpn([2 1], [3 2 1], [1 2 3; 4 5 6], 1.5, 1.5), y = interpn([1 2], [1 2 3], [1 2 3; 4 5 6], 1.2, 1.2, '>'), z = interpn([1 2], [1 2 3], [1 2 3; 4 5 6], 1.7, 2.7, '<')",
       "x =\n         4\ny =\n         5\nz =\n         2\n"},
      {"x = interpn([1 2], [1 2], [1 2], reshape(1:8, 2, 2, 2), 1.5, 1.5, 1.5), y = interpn([1 2], [1 2], [1 2], reshape(1:8, 2, 2, 2), 2, 1, 2, 'n')",
       "x =\n       4.5\ny =\n         7\n"},
      {"x = interpn([1 2 3], [10 20 30], 5, 'l', -1)",
       "x =\n        -1\n"},
      {"x = interpn([1 2 3], [1 2 3], 2, 'c')", "", kUnknownOption, "Unknown option"},
      {"x = interpn([1 2], [1 2 3], [1 2; 3 4], 1, 1)", "", kBadSize, "Bad size"},
      {"x = interpn([1 2], [1 2], [1 2; 3 4], [1 2], 1)", "", kBadSize, "Bad size"},
      {"try, interpn([1 3 2], [1 2 3], 2), catch, e = lasterror(); disp(e.identifier), end",
       "OXE:unsorted\n"},
      {"x = interpn([1 2], [1 2], [1 2; 3 4], 1)", "", kTooFewArgin, "Too few input arguments"},
      // unwrap along the first dimension longer than 1, or a given one
      {"format long; x = unwrap([0 3 6]), y = unwrap([0 4 8]), z = unwrap([0 4 8], 1)",
       "x =\n     0     3     6\ny =\n    0.000000000000000   -2.283185307179586   -4.566370614359172\nz =\n    0.000000000000000   -2.283185307179586   -4.566370614359172\n"},
      {"format long; x = unwrap([0 4; 4 8], [], 2), y = unwrap([0 4; 4 8])",
       "x =\n    0.000000000000000   -2.283185307179586\n    4.000000000000000    1.716814692820414\ny =\n    0.000000000000000    4.000000000000000\n   -2.283185307179586    1.716814692820414\n"},
      {"x = unwrap([0 4 8], pi, 0)", "", kBadDim, "Bad dimension"},
      {"x = unwrap(int8([0 4 8]))", "", kWrongType, "Wrong type"},
      {"format long; x = unwrap([0 4 8], 5)",
       "x =\n     0     4     8\n"},
  };
  // Linear interpn averages the corners of the enclosing cell: at (1.5, 2.5) in [1 2 3; 4 5 6]
  // these are 2, 3, 5 and 6, which gives 4, and the descending grid reaches the same corners. For
  // unwrap, the steps of [0 4 8] exceed pi, so 4 loses one turn and becomes -2.2832, and 8 loses
  // two and becomes -4.5664. Steps of 3 stay below pi and are kept, as are steps of 4 once the
  // tolerance is raised to 5. In the two matrix cases only the dimension differs, so the same four
  // numbers unwrap along rows or along columns.
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
