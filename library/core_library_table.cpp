/*
 * Lays out the fixed list of native functions, hooks and group markers that scripts and compiled
 * code reach by number, and ties it to an interpreter context. The list is constant data: a host
 * registers it in a context through one function, while another hands out its address so that the
 * framework's larger table can start with a copy of it. The class key lookup goes the other way,
 * from an XML class to the row that stands for it and then to the key the context holds for that
 * row. Registration therefore has to come before any key lookup in the same context.
 */
#include "library/core_library_table.h"

#include "builtins/bits.h"
#include "builtins/equation_builtins.h"
#include "builtins/integer_calendar.h"
#include "builtins/linalg_builtins.h"
#include "builtins/matrix_function_builtins.h"
#include "builtins/singular_value_builtins.h"
#include "builtins/string_builtins.h"
#include "builtins/unicode.h"
#include "compiler/higher_order.h"
#include "compiler/introspection.h"
#include "compiler/sandbox.h"
#include "compiler/str2obj.h"
#include "engine/extensions/extensions.h"
#include "engine/extensions/not_built.h"
#include "engine/status.h"
#include "library/framework_main_table.h"
#include "numerics/degree_trigonometry.h"
#include "numerics/numerics.h"
#include "numerics/quaternion.h"
#include "numerics/triangulation.h"
#include "numerics/solvers/solvers.h"
#include "textio/base64.h"
#include "textio/descriptor_builtins.h"
#include "textio/digests.h"
#include "textio/dump.h"
#include "textio/xml_dom.h"
#include "textio/xml_import.h"
#include "textio/xml_sax.h"
#include "typeset/mathml/value_mathml.h"
#include "typeset/tex/latex2mathml.h"

namespace oxe {
namespace {

// Class words: 1 quaternion, 2 DOM nodes, 3 DOM attributes, 4 SAX parsers.
// The records that give the XML classes their keys: the class markers of the
// DOM classes and the first method of the SAX parsers.
constexpr int kDomNodeRecord = 228;
// This number repeats the position of the "^DOMAttributes" row below, and no compile-time check
// ties the two together. If it were 236, the lookup would land on "xmlrelease", a row with class
// word 2, and attribute lists would be looked up through a row of the DOM nodes. Whoever moves the
// row has to change the number with it.
constexpr int kDomAttributesRecord = 237;
// The SAX group has no "^" marker row, so a method row has to stand for the class. Row 243,
// "disp", is the only one with class word 4: "saxnew" before it and "saxnext", "saxcurrentline"
// and "saxrelease" after it all carry class word 0. Pointing this at 242 would therefore pick a
// row that belongs to no class.
constexpr int kSaxParserRecord = 243;

// The number in front of each row is its index, and other code relies on it, so a new function
// can't be slipped in between two rows: one row added at 100 would move "gamma" to 101 and
// "^DOMNode" to 229. Where rows share a function, the second field tells them apart, as 'f' and
// 'i' do for "fft" and "ifft", or 45 and 23 for the two ODE solvers. The third field is the class
// word. Names alone are not unique: "disp" stands at 172, 231, 238 and 243 with class words 1, 2,
// 3 and 4.
const ExtFunctionRecord kCoreLibrary[] = {
    /*   0 */ {nullptr, 0, 0, "+read", 0, 0, 0, 0},
    /*   1 */ {nullptr, 0, 0, "+errmsgtable", 0, 0, 0, 0},
    /*   2 */ {nullptr, 0, 0, "+read", 0, 0, 0, 0},
    /*   3 */ {nullptr, 0, 0, "@OXE", 0, 0, 0, 0},
    /*   4 */ {&InfoBuiltin, 'i', 0, "info", 0, kAnyCountNamed, 0, 1},
    /*   5 */ {&InfoBuiltin, 'm', 0, "inmem", 0, kAnyCountNamed, 0, 1},
    /*   6 */ {&InfoBuiltin, 'M', 0, "memory", 0, kAnyCountNamed, 0, 1},
    /*   7 */ {&PlatformBuiltin, 'f', 0, "ispc", 0, 0, 0, 1},
    /*   8 */ {&PlatformBuiltin, 't', 0, "isunix", 0, 0, 0, 1},
    /*   9 */ {&PlatformBuiltin, 'f', 0, "ismac", 0, 0, 0, 1},
    /*  10 */ {&IsglobalBuiltin, 0, 0, "isglobal", 1, 1, 0, 1},
    /*  11 */ {&WhichBuiltin, 0, 0, "which", 1, 1, 0, 1},
    /*  12 */ {&SandboxBuiltin, 0, 0, "sandbox", 1, 2, 0, 1},
    /*  13 */ {&SandboxTrustBuiltin, 0, 0, "sandboxtrust", 1, 1, 0, 0},
    /*  14 */ {&FionreadBuiltin, 0, 0, "fionread", 1, 1, 0, 1},
    /*  15 */ {nullptr, 0, 0, "!OXE", 0, 0, 0, 0},
    /*  16 */ {&NotBuiltExtension, 0, 0, "findstr", 0, kAnyCount, 0, kAnyCount},
    /*  17 */ {&IskeywordBuiltin, 0, 0, "iskeyword", 0, 1, 0, 1},
    /*  18 */ {&DumpvarBuiltin, 0, 0, "dumpvar", 1, kAnyCountNamed, 0, 1},
    /*  19 */ {&IntmaxBuiltin, 'a', 0, "intmax", 0, 1, 0, 1},
    /*  20 */ {&IntmaxBuiltin, 'i', 0, "intmin", 0, 1, 0, 1},
    /*  21 */ {&Map2intBuiltin, 0, 0, "map2int", 1, 4, 0, 1},
    /*  22 */ {&Str2objBuiltin, 0, 0, "str2obj", 1, 1, 1, kAnyCount},
    /*  23 */ {&SplitBuiltin, 0, 0, "split", 2, 2, 1, 1},
    /*  24 */ {&ArrayfunBuiltin, 0, 0, "arrayfun", 2, kAnyCount, 0, kAnyCount},
    /*  25 */ {&FevalxBuiltin, 0, 0, "fevalx", 2, 6, 0, 5},
    /*  26 */ {&ApplyBuiltin, 0, 0, "apply", 2, 4, 1, 1},
    /*  27 */ {&MapBuiltin, 'm', 0, "map", 2, kAnyCount, 0, kAnyCount},
    /*  28 */ {&CellfunBuiltin, 'c', 0, "cellfun", 2, kAnyCount, 1, 1},
    /*  29 */ {&Base64EncodeBuiltin, 0, 0, "base64encode", 1, 1, 0, 1},
    /*  30 */ {&Base64DecodeBuiltin, 0, 0, "base64decode", 1, 1, 0, 1},
    /*  31 */ {&Utf8EncodeBuiltin, 0, 0, "utf8encode", 1, 1, 0, 1},
    /*  32 */ {&Utf8DecodeBuiltin, 0, 0, "utf8decode", 1, 1, 0, 1},
    /*  33 */ {&UnicodeClassBuiltin, 0, 0, "unicodeclass", 1, 1, 0, 1},
    /*  34 */ {&UnicodeCaseBuiltin, 'l', 0, "lower", 1, 1, 0, 1},
    /*  35 */ {&UnicodeCaseBuiltin, 'u', 0, "upper", 1, 1, 0, 1},
    /*  36 */ {&Md5Builtin, 0, 0, "md5", 1, 1, 0, 1},
    /*  37 */ {&Sha1Builtin, 0, 0, "sha1", 1, 1, 0, 1},
    /*  38 */ {&MathMLBuiltin, 0, 0, "mathml", 1, kAnyCountNamed, 1, 1},
    /*  39 */ {&MathMLPolyBuiltin, 0, 0, "mathmlpoly", 1, kAnyCountNamed, 1, 1},
    /*  40 */ {&Latex2MathMLBuiltin, 0, 0, "latex2mathml", 1, kAnyCountNamed, 1, 1},
    /*  41 */ {&PolyvalBuiltin, 0, 0, "polyval", 2, 2, 1, 1},
    /*  42 */ {&RootsBuiltin, 0, 0, "roots", 1, 2, 1, 1},
    /*  43 */ {&PolyBuiltin, 0, 0, "poly", 1, 1, 1, 1},
    /*  44 */ {&PolyderBuiltin, 0, 0, "polyder", 1, 2, 1, 2},
    /*  45 */ {&PolyintBuiltin, 0, 0, "polyint", 1, 2, 1, 1},
    /*  46 */ {&FftBuiltin, 'f', 0, "fft", 1, 3, 1, 1},
    /*  47 */ {&FftBuiltin, 'i', 0, "ifft", 1, 3, 1, 1},
    /*  48 */ {&FftMultiBuiltin, '2', 0, "fft2", 1, 3, 1, 1},
    /*  49 */ {&FftMultiBuiltin, 'I', 0, "ifft2", 1, 3, 1, 1},
    /*  50 */ {&FftMultiBuiltin, 'f', 0, "fftn", 1, 2, 1, 1},
    /*  51 */ {&FftMultiBuiltin, 'i', 0, "ifftn", 1, 2, 1, 1},
    /*  52 */ {&ExpmBuiltin, 0, 0, "expm", 1, 1, 1, 1},
    /*  53 */ {&EigBuiltin, 0, 0, "eig", 1, 1, 1, 2},
    /*  54 */ {&BalanceBuiltin, 0, 0, "balance", 1, 1, 1, 2},
    /*  55 */ {&SvdBuiltin, 0, 0, "svd", 1, 2, 1, 3},
    /*  56 */ {&RankBuiltin, 0, 0, "rank", 1, kAnyCountNamed, 1, 1},
    /*  57 */ {&CondBuiltin, 0, 0, "cond", 1, 1, 1, 1},
    /*  58 */ {&PinvBuiltin, 0, 0, "pinv", 1, kAnyCountNamed, 1, 1},
    /*  59 */ {&OrthBuiltin, 0, 0, "orth", 1, kAnyCountNamed, 1, 1},
    /*  60 */ {&NullBuiltin, 0, 0, "null", 0, kAnyCountNamed, 1, 1},
    /*  61 */ {&NormBuiltin, 0, 0, "norm", 1, 2, 1, 1},
    /*  62 */ {&CholBuiltin, 0, 0, "chol", 1, 1, 1, 1},
    /*  63 */ {&LuBuiltin, 0, 0, "lu", 1, 1, 1, 3},
    /*  64 */ {&HessBuiltin, 0, 0, "hess", 1, 1, 1, 2},
    /*  65 */ {&QrBuiltin, 0, 0, "qr", 1, 2, 1, 3},
    /*  66 */ {&SchurBuiltin, 0, 0, "schur", 1, 2, 1, 2},
    /*  67 */ {&SchurFunctionBuiltin, 's', 0, "sqrtm", 1, 1, 1, 2},
    /*  68 */ {&SchurFunctionBuiltin, 'l', 0, "logm", 1, 1, 1, 2},
    /*  69 */ {&FunmBuiltin, 'f', 0, "funm", 2, 2, 1, 2},
    /*  70 */ {&HouseholderBuiltin, 0, 0, "householder", 1, 1, 1, 2},
    /*  71 */ {&HouseholderApplyBuiltin, 0, 0, "householderapply", 3, 4, 1, 1},
    /*  72 */ {&LinprogBuiltin, 0, 0, "linprog", 3, 5, 1, 1},
    /*  73 */ {&RiccatiBuiltin, 'c', 0, "care", 3, 5, 1, 3},
    /*  74 */ {&RiccatiBuiltin, 'd', 0, "dare", 3, 4, 1, 3},
    /*  75 */ {&LyapBuiltin, 0, 0, "lyap", 2, 3, 1, 1},
    /*  76 */ {&DlyapBuiltin, 0, 0, "dlyap", 2, 2, 1, 1},
    /*  77 */ {&InverseDegreeTrigBuiltin, 'c', 0, "acosd", 1, 1, 1, 1},
    /*  78 */ {&InverseDegreeTrigBuiltin, 'T', 0, "acotd", 1, 1, 1, 1},
    /*  79 */ {&InverseDegreeTrigBuiltin, 'S', 0, "acscd", 1, 1, 1, 1},
    /*  80 */ {&InverseDegreeTrigBuiltin, 'C', 0, "asecd", 1, 1, 1, 1},
    /*  81 */ {&InverseDegreeTrigBuiltin, 's', 0, "asind", 1, 1, 1, 1},
    /*  82 */ {&Atan2dBuiltin, 0, 0, "atan2d", 2, 2, 1, 1},
    /*  83 */ {&InverseDegreeTrigBuiltin, 't', 0, "atand", 1, 1, 1, 1},
    /*  84 */ {&DegreeTrigBuiltin, 'c', 0, "cosd", 1, 1, 1, 1},
    /*  85 */ {&DegreeTrigBuiltin, 'T', 0, "cotd", 1, 1, 1, 1},
    /*  86 */ {&DegreeTrigBuiltin, 'S', 0, "cscd", 1, 1, 1, 1},
    /*  87 */ {&DegreeTrigBuiltin, 'C', 0, "secd", 1, 1, 1, 1},
    /*  88 */ {&DegreeTrigBuiltin, 's', 0, "sind", 1, 1, 1, 1},
    /*  89 */ {&DegreeTrigBuiltin, 't', 0, "tand", 1, 1, 1, 1},
    /*  90 */ {&NthrootBuiltin, 0, 0, "nthroot", 2, 2, 1, 1},
    /*  91 */ {&BetaFunctionBuiltin, 1, 0, "beta", 2, 2, 1, 1},
    /*  92 */ {&BetaincBuiltin, 0, 0, "betainc", 3, 3, 1, 1},
    /*  93 */ {&BetaFunctionBuiltin, 2, 0, "betaln", 2, 2, 1, 1},
    /*  94 */ {&ErrorFunctionBuiltin, 1, 0, "erf", 1, 1, 1, 1},
    /*  95 */ {&ErrorFunctionBuiltin, 2, 0, "erfc", 1, 1, 1, 1},
    /*  96 */ {&ErrorFunctionBuiltin, 12, 0, "erfcinv", 1, 1, 1, 1},
    /*  97 */ {&ErrorFunctionBuiltin, 3, 0, "erfcx", 1, 1, 1, 1},
    /*  98 */ {&ErrorFunctionBuiltin, 11, 0, "erfinv", 1, 1, 1, 1},
    /*  99 */ {&GammaFunctionBuiltin, 3, 0, "factorial", 1, 1, 1, 1},
    /* 100 */ {&GammaFunctionBuiltin, 1, 0, "gamma", 1, 1, 1, 1},
    /* 101 */ {&GammaincBuiltin, 1, 0, "gammainc", 2, 2, 1, 1},
    /* 102 */ {&GammaFunctionBuiltin, 2, 0, "gammaln", 1, 1, 1, 1},
    /* 103 */ {&NchoosekBuiltin, 0, 0, "nchoosek", 2, 2, 1, 1},
    /* 104 */ {&FactorBuiltin, 0, 0, "factor", 1, 1, 1, 1},
    /* 105 */ {&IsprimeBuiltin, 0, 0, "isprime", 1, 1, 1, 1},
    /* 106 */ {&GcdLcmBuiltin, 'd', 0, "gcd", 2, 2, 1, 1},
    /* 107 */ {&GcdLcmBuiltin, 'm', 0, "lcm", 2, 2, 1, 1},
    /* 108 */ {&DilnBuiltin, 0, 0, "diln", 1, 1, 1, 1},
    /* 109 */ {&JacobiEllipticBuiltin, 'a', 0, "ellipam", 2, 3, 1, 1},
    /* 110 */ {&JacobiEllipticBuiltin, 'j', 0, "ellipj", 2, 3, 1, 3},
    /* 111 */ {&EllipticIntegralBuiltin, 'e', 0, "ellipe", 2, 2, 1, 1},
    /* 112 */ {&EllipticIntegralBuiltin, 'f', 0, "ellipf", 2, 2, 1, 1},
    /* 113 */ {&EllipkeBuiltin, 0, 0, "ellipke", 1, 2, 1, 2},
    /* 114 */ {&HypotBuiltin, 0, 0, "hypot", 2, 2, 1, 1},
    /* 115 */ {&CoordinateTransformBuiltin, 'p', 0, "cart2pol", 2, 3, 1, 3},
    /* 116 */ {&CoordinateTransformBuiltin, 's', 0, "cart2sph", 3, 3, 1, 3},
    /* 117 */ {&CoordinateTransformBuiltin, 'P', 0, "pol2cart", 2, 3, 1, 3},
    /* 118 */ {&CoordinateTransformBuiltin, 'S', 0, "sph2cart", 3, 3, 1, 3},
    /* 119 */ {&DistributionBuiltin, 'c', 0, "cdf", 2, 4, 1, 1},
    /* 120 */ {&DistributionBuiltin, 'i', 0, "icdf", 2, 4, 1, 1},
    /* 121 */ {&DistributionBuiltin, 'p', 0, "pdf", 2, 4, 1, 1},
    /* 122 */ {&InthistBuiltin, 0, 0, "inthist", 2, 2, 1, 1},
    /* 123 */ {&InterpnBuiltin, 0, 0, "interpn", 3, 34, 1, 1},
    /* 124 */ {&Interp1Builtin, 0, 0, "interp1", 3, 5, 1, 1},
    /* 125 */ {&UnwrapBuiltin, 0, 0, "unwrap", 1, 3, 1, 1},
    /* 126 */ {&DelaunayBuiltin, 0, 0, "delaunay", 2, 2, 1, 2},
    /* 127 */ {&DelaunaynBuiltin, 0, 0, "delaunayn", 1, 1, 1, 2},
    /* 128 */ {&ScatteredXYBuiltin, 'g', 0, "griddata", 5, 6, 1, 1},
    /* 129 */ {&GriddatanBuiltin, 0, 0, "griddatan", 3, 4, 1, 1},
    /* 130 */ {&ScatteredXYBuiltin, 't', 0, "tsearch", 5, 5, 1, 1},
    /* 131 */ {&TsearchnBuiltin, 0, 0, "tsearchn", 3, 3, 1, 1},
    /* 132 */ {&VoronoiBuiltin, 0, 0, "voronoi", 2, 2, 1, 2},
    /* 133 */ {&VoronoinBuiltin, 0, 0, "voronoin", 1, 1, 1, 2},
    /* 134 */ {&FzeroBuiltin, 0, 0, "fzero", 2, kAnyCountNamed, 1, 1},
    /* 135 */ {&FminbndBuiltin, 0, 0, "fminbnd", 2, kAnyCountNamed, 1, 3},
    /* 136 */ {&OptimsetBuiltin, 0, 0, "optimset", 0, kAnyCountNamed, 1, 1},
    /* 137 */ {&SimplexSolverBuiltin, 'm', 0, "fminsearch", 2, kAnyCountNamed, 1, 3},
    /* 138 */ {&SimplexSolverBuiltin, 's', 0, "fsolve", 2, kAnyCountNamed, 1, 3},
    /* 139 */ {&SimplexSolverBuiltin, 'c', 0, "lsqcurvefit", 4, kAnyCountNamed, 1, 3},
    /* 140 */ {&SimplexSolverBuiltin, 'l', 0, "lsqnonlin", 2, kAnyCountNamed, 1, 3},
    /* 141 */ {&SimplexSolverBuiltin, 'o', 0, "fmincon", 2, kAnyCountNamed, 1, 3},
    /* 142 */ {&QuadBuiltin, 0, 0, "quad", 3, kAnyCount, 1, 1},
    /* 143 */ {&IntegralBuiltin, 0, 0, "integral", 3, kAnyCountNamed, 1, 1},
    /* 144 */ {&OdesetBuiltin, 0, 0, "odeset", 0, kAnyCountNamed, 1, 1},
    /* 145 */ {&OdeBuiltin, 45, 0, "ode45", 3, kAnyCountNamed, 0, 5},
    /* 146 */ {&OdeBuiltin, 23, 0, "ode23", 3, kAnyCountNamed, 0, 5},
    /* 147 */ {&BitgetBuiltin, 0, 0, "bitget", 2, 2, 0, 1},
    /* 148 */ {&BitsetBuiltin, 0, 0, "bitset", 2, 3, 0, 1},
    /* 149 */ {&BitLogicBuiltin, '&', 0, "bitand", 2, 2, 0, 1},
    /* 150 */ {&BitLogicBuiltin, '|', 0, "bitor", 2, 2, 0, 1},
    /* 151 */ {&BitLogicBuiltin, '^', 0, "bitxor", 2, 2, 0, 1},
    /* 152 */ {&BitcmpBuiltin, 0, 0, "bitcmp", 1, 2, 0, 1},
    /* 153 */ {&BitshiftBuiltin, 0, 0, "bitshift", 2, 3, 0, 1},
    /* 154 */ {&BitReduceBuiltin, '&', 0, "bitall", 1, 2, 0, 1},
    /* 155 */ {&BitReduceBuiltin, '|', 0, "bitany", 1, 2, 0, 1},
    /* 156 */ {&GraycodeBuiltin, 'g', 0, "graycode", 1, 1, 0, 1},
    /* 157 */ {&GraycodeBuiltin, 'i', 0, "igraycode", 1, 1, 0, 1},
    /* 158 */ {nullptr, 0, 0, "!OXE", 0, 0, 0, 0},
    /* 159 */ {&Cal2julianBuiltin, 0, 0, "cal2julian", 1, 6, 0, 1},
    /* 160 */ {&Julian2calBuiltin, 0, 0, "julian2cal", 1, 1, 0, 6},
    /* 161 */ {nullptr, 0, 0, "!quaternion", 0, 0, 0, 0},
    /* 162 */ {&QuaternionBuiltin, 0, -1, "quaternion", 0, 4, 1, 1},
    /* 163 */ {&QuaternionMeasureBuiltin, 'a', 1, "abs", 1, 1, 1, 1},
    /* 164 */ {&QuaternionIndexWordBuiltin, 'b', 1, "beginning", 3, 3, 1, 1},
    /* 165 */ {&QuaternionCatBuiltin, 'c', 1, "cat", 1, kAnyCount, 1, 1},
    /* 166 */ {&QuaternionTextBuiltin, 0, 1, "q2str", 1, 1, 1, 1},
    /* 167 */ {&QuaternionElementBuiltin, 'c', 1, "conj", 1, 1, 1, 1},
    /* 168 */ {&QuaternionElementBuiltin, 'C', 1, "cos", 1, 1, 1, 1},
    /* 169 */ {&QuaternionShapeBuiltin, 'T', 1, "ctranspose", 1, 1, 1, 1},
    /* 170 */ {&QuaternionShapeBuiltin, 'U', 1, "cumsum", 1, 2, 1, 1},
    /* 171 */ {&QuaternionShapeBuiltin, 'd', 1, "diff", 1, 3, 1, 1},
    /* 172 */ {&QuaternionTextBuiltin, 0, 1, "disp", 1, 1, 0, 0},
    /* 173 */ {&QuaternionDoubleBuiltin, 0, 1, "double", 1, 1, 1, 1},
    /* 174 */ {&QuaternionEqualBuiltin, 'e', 1, "eq", 2, 2, 1, 1},
    /* 175 */ {&QuaternionIndexWordBuiltin, 'e', 1, "end", 3, 3, 1, 1},
    /* 176 */ {&QuaternionElementBuiltin, 'e', 1, "exp", 1, 1, 1, 1},
    /* 177 */ {&QuaternionShapeBuiltin, 'F', 1, "flipdim", 2, 2, 1, 1},
    /* 178 */ {&QuaternionShapeBuiltin, 'g', 1, "fliplr", 1, 1, 1, 1},
    /* 179 */ {&QuaternionShapeBuiltin, 'f', 1, "flipud", 1, 1, 1, 1},
    /* 180 */ {&QuaternionCatBuiltin, 'h', 1, "horzcat", 1, kAnyCount, 1, 1},
    /* 181 */ {&QuaternionShapeBuiltin, 'P', 1, "ipermute", 2, 2, 1, 1},
    /* 182 */ {&QuaternionIsemptyBuiltin, 0, 1, "isempty", 1, 1, 1, 1},
    /* 183 */ {&IsquaternionBuiltin, 0, -1, "isquaternion", 1, 1, 1, 1},
    /* 184 */ {&QuaternionProductBuiltin, 'l', 1, "ldivide", 2, 2, 1, 1},
    /* 185 */ {&QuaternionCountBuiltin, 'l', 1, "length", 1, 1, 1, 1},
    /* 186 */ {&QuaternionElementBuiltin, 'l', 1, "log", 1, 1, 1, 1},
    /* 187 */ {&QuaternionShapeBuiltin, 'm', 1, "mean", 1, 2, 1, 1},
    /* 188 */ {&QuaternionMinusBuiltin, 0, 1, "minus", 2, 2, 1, 1},
    /* 189 */ {&QuaternionProductBuiltin, 'L', 1, "mldivide", 2, 2, 1, 1},
    /* 190 */ {&QuaternionPowerBuiltin, 'm', 1, "mpower", 2, 2, 1, 1},
    /* 191 */ {&QuaternionProductBuiltin, 'R', 1, "mrdivide", 2, 2, 1, 1},
    /* 192 */ {&QuaternionProductBuiltin, 'T', 1, "mtimes", 2, 2, 1, 1},
    /* 193 */ {&QuaternionCountBuiltin, 'd', 1, "ndims", 1, 1, 1, 1},
    /* 194 */ {&QuaternionEqualBuiltin, 'n', 1, "ne", 2, 2, 1, 1},
    /* 195 */ {&QuaternionCountBuiltin, 'e', 1, "numel", 1, 1, 1, 1},
    /* 196 */ {&QuaternionShapeBuiltin, 'p', 1, "permute", 2, 2, 1, 1},
    /* 197 */ {&QuaternionPlusBuiltin, 0, 1, "plus", 2, 2, 1, 1},
    /* 198 */ {&QuaternionPowerBuiltin, 'p', 1, "power", 2, 2, 1, 1},
    /* 199 */ {&Q2matBuiltin, 0, 1, "q2mat", 1, 1, 1, 1},
    /* 200 */ {&Q2rpyBuiltin, 0, 1, "q2rpy", 1, 1, 1, 3},
    /* 201 */ {&QuaternionElementBuiltin, 'i', 1, "qimag", 1, 1, 1, 1},
    /* 202 */ {&QuaternionElementBuiltin, 'v', 1, "qinv", 1, 1, 1, 1},
    /* 203 */ {&QuaternionMeasureBuiltin, 'n', 1, "qnorm", 1, 1, 1, 1},
    /* 204 */ {&QslerpBuiltin, 0, 1, "qslerp", 3, 3, 1, 1},
    /* 205 */ {&QuaternionMeasureBuiltin, 'r', 1, "real", 1, 1, 1, 1},
    /* 206 */ {&QuaternionProductBuiltin, 'r', 1, "rdivide", 2, 2, 1, 1},
    /* 207 */ {&QuaternionShapeBuiltin, 'R', 1, "repmat", 2, 3, 1, 1},
    /* 208 */ {&QuaternionShapeBuiltin, 'r', 1, "reshape", 1, 17, 1, 1},
    /* 209 */ {&QuaternionShapeBuiltin, '9', 1, "rot90", 1, 2, 1, 1},
    /* 210 */ {&Rpy2qBuiltin, 0, -1, "rpy2q", 3, 3, 1, 1},
    /* 211 */ {&QuaternionElementBuiltin, 's', 1, "sign", 1, 1, 1, 1},
    /* 212 */ {&QuaternionElementBuiltin, 'S', 1, "sin", 1, 1, 1, 1},
    /* 213 */ {&QuaternionSizeBuiltin, 0, 1, "size", 1, 2, 1, 2},
    /* 214 */ {&QuaternionElementBuiltin, 'q', 1, "sqrt", 1, 1, 1, 1},
    /* 215 */ {&QuaternionShapeBuiltin, 's', 1, "squeeze", 1, 1, 1, 1},
    /* 216 */ {&QuaternionSubsasgnBuiltin, 0, 1, "subsasgn", 3, 3, 1, 1},
    /* 217 */ {&QuaternionSubsrefBuiltin, 0, 1, "subsref", 2, 2, 1, 1},
    /* 218 */ {&QuaternionShapeBuiltin, 'u', 1, "sum", 1, 2, 1, 1},
    /* 219 */ {&QuaternionProductBuiltin, 't', 1, "times", 2, 2, 1, 1},
    /* 220 */ {&QuaternionShapeBuiltin, 't', 1, "transpose", 1, 1, 1, 1},
    /* 221 */ {&QuaternionUminusBuiltin, 0, 1, "uminus", 1, 1, 1, 1},
    /* 222 */ {&QuaternionUplusBuiltin, 0, 1, "uplus", 1, 1, 1, 1},
    /* 223 */ {&QuaternionCatBuiltin, 'v', 1, "vertcat", 2, 2, 1, 1},
    /* 224 */ {AsExtFn(&QuaternionDumpHook), 0, 1, "+dump", 0, 0, 0, 0},
    /* 225 */ {nullptr, 0, 0, "!xml", 0, 0, 0, 0},
    /* 226 */ {nullptr, 0, 0, "=xml", 0, 0, 0, 0},
    /* 227 */ {&XmlImportBuiltin, 0, 0, "xmlimport", 1, kAnyCountNamed, 0, 1},
    /* 228 */ {nullptr, 0, 2, "^DOMNode", 0, 0, 0, 0},
    /* 229 */ {&XmlReadBuiltin, 0, 0, "xmlread", 1, 1, 0, 1},
    /* 230 */ {&XmlReadStringBuiltin, 0, 0, "xmlreadstring", 1, 1, 0, 1},
    /* 231 */ {&DomNodeDispBuiltin, 0, 2, "disp", 1, 1, 0, 0},
    /* 232 */ {&DomNodeFieldnamesBuiltin, 0, 2, "fieldnames", 1, 1, 0, 1},
    /* 233 */ {&GetElementByIdBuiltin, 0, 2, "getElementById", 2, 2, 0, 1},
    /* 234 */ {&GetElementsByTagNameBuiltin, 0, 2, "getElementsByTagName", 2, 2, 0, 1},
    /* 235 */ {&DomNodeSubsrefBuiltin, 0, 2, "subsref", 2, 2, 0, 1},
    /* 236 */ {&XmlReleaseBuiltin, 0, 2, "xmlrelease", 1, 1, 0, 0},
    /* 237 */ {nullptr, 0, 3, "^DOMAttributes", 0, 0, 0, 0},
    /* 238 */ {&DomAttributesDispBuiltin, 0, 3, "disp", 1, 1, 0, 0},
    /* 239 */ {&DomAttributesFieldnamesBuiltin, 0, 3, "fieldnames", 1, 1, 0, 1},
    /* 240 */ {&DomAttributesLengthBuiltin, 0, 3, "length", 1, 1, 0, 1},
    /* 241 */ {&DomAttributesSubsrefBuiltin, 0, 3, "subsref", 2, 2, 0, 1},
    /* 242 */ {&SaxNewBuiltin, 0, 0, "saxnew", 0, kAnyCountNamed, 0, 1},
    /* 243 */ {&SaxDispBuiltin, 0, 4, "disp", 1, 1, 0, 0},
    /* 244 */ {&SaxNextBuiltin, 0, 0, "saxnext", 1, 1, 0, 1},
    /* 245 */ {&SaxCurrentLineBuiltin, 0, 0, "saxcurrentline", 1, 1, 0, 1},
    /* 246 */ {&SaxReleaseBuiltin, 0, 0, "saxrelease", 1, 1, 0, 0},
    /* 247 */ {nullptr, 0, 0, "+readlib", 0, 0, 0, 0},
    {},
};
// Rows 0 to 247 make 248 records, and the empty row after them brings the array to 249, which is
// the count plus one. Adding or dropping a row without changing the count stops the build here.
// The check sees only the number of rows: two swapped rows, or one added and another removed,
// still pass, although the positions in between have changed. It has to stand in this file,
// because elsewhere the table is just a pointer and its size can't be taken.
static_assert(sizeof kCoreLibrary / sizeof kCoreLibrary[0] == kCoreLibraryRecordCount + 1);

}  // namespace

// The array is local to this file, so this pointer is how other files reach it. The length doesn't
// travel with the pointer: a reader stops at the empty last row or counts with
// kCoreLibraryRecordCount, as the framework's table does when it copies the 248 records without
// the terminator. The array is constant and lives as long as the process, so callers may keep the
// pointer and have nothing to free.
const ExtFunctionRecord* CoreLibraryTable() { return kCoreLibrary; }

// Works in two steps: the switch turns the class into a row number, then the row's address is
// looked up in the context, first in this table and then in the framework's. For
// XmlClass::domAttributes the number is 237, so the first lookup uses &kCoreLibrary[237] and the
// second, if needed, &FrameworkMainTable()[237]. One number serves both tables because the
// framework's table starts with the core records at unchanged positions. The answer depends on
// ctx, so a key found in one context shouldn't be carried over to another.
int CoreLibraryXmlClassKey(InterpContext* ctx, XmlClass which) {
  // The three cases cover the classes this lookup knows. The switch has no default, so a value
  // added to XmlClass without a case here would keep 0 and look up the "+read" hook, which has
  // class word 0 and stands for no class.
  int record = 0;
  switch (which) {
    // Row 228 is a marker without a function. It can still stand for the class, because the lookup
    // needs the row's address and never calls it.
    case XmlClass::domNode: record = kDomNodeRecord; break;
    case XmlClass::domAttributes: record = kDomAttributesRecord; break;
    // Unlike the two DOM cases, this one lands on a callable row, the "disp" of the parsers.
    // Changing what that row does is harmless for the lookup, but moving it isn't.
    case XmlClass::saxParser: record = kSaxParserRecord; break;
  }
  // A host that runs the framework registers the framework's main table in
  // place of this one; it holds copies of these records at their positions.
  const int key = NativeClassKey(ctx, &kCoreLibrary[record]);
  // A copied record has an address of its own, so the row in this file can't be found in a context
  // where the framework's table was registered, and the second lookup asks with the copy's
  // address. Zero counts as a found key; only a negative result leads on to the second lookup. The
  // framework's table is built on first use, so a context that finds its key at once doesn't cause
  // it to be built here. If the second lookup fails too, its negative result goes back to the
  // caller unchanged, who has to be ready for it.
  return key >= 0 ? key : NativeClassKey(ctx, &FrameworkMainTable()[record]);
}

// Registration is per context, so a host repeats it for every context that is to see these
// functions. The result of AddExtensionTable is passed on as it is. A host picks either this table
// or the framework's main table, which already contains these records.
int RegisterCoreLibraryTable(InterpContext* ctx) {
  // The array itself is registered, not a copy, and that matters: CoreLibraryXmlClassKey later
  // asks with addresses inside this same array. The last argument asks for the front of the list.
  // Positions count over all registered tables, so row 100 is position 100 only while no other
  // table stands ahead; behind a table of 13 records it would be 113.
  return AddExtensionTable(ctx, kCoreLibrary, true);
}

}  // namespace oxe
