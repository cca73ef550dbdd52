// Values of every kind and of the shapes that are edge cases somewhere, as
// OXE text, for the targets that draw calls and statements on them (r, s
// and t name variables those targets set first).
#pragma once

namespace oxe::fuzz {

inline const char* const kDrawnValues[] = {
    "[]", "0", "-1", "1", "2", "3", "2.5", "-0.5", "1e10", "-1e10", "1e308", "-0", "NaN", "Inf", "-Inf",
    "2^31", "2^53+2", "realmin", "eps", "1:5", "5:-1:1", "[1 2; 3 4]", "[1 2 3]'", "magic(4)", "eye(3)",
    "zeros(0, 3)", "ones(3, 0)", "zeros(1, 0)", "reshape(1:24, 2, 3, 4)", "[NaN 1 Inf -Inf]", "rand(5)",
    "1+2i", "[1+2i, 3; -1i, 0]", "complex(1, 0)", "true", "false", "[true false true]", "logical([])",
    "int8(-100)", "uint8(200)", "int16([1 -2 3])", "uint32(4e9)", "int64(-9e18)", "uint64(1:3)",
    "single(1.5)", "single([1 NaN])", "'abc'", "''", "'%d %s %f'", "'a':'z'", "['ab'; 'cd']", "char(0)",
    "char([200 300 1000])", "repmat('x', 1, 300)", "{}", "{1, 'a'}", "{[], {}}", "cell(2, 3)",
    "{1; 2; 3}", "struct()", "struct('a', 1, 'b', 'x')", "struct('a', {1, 2})", "@sin", "@(x) x + 1",
    "'sin'", "'rows'", "'descend'", "'stable'", "'all'", "'omitnan'", "1e6", "-1e6", "300", "100000",
    "r", "s", "t",
};
inline constexpr int kDrawnValueCount = sizeof kDrawnValues / sizeof kDrawnValues[0];

}  // namespace oxe::fuzz
