// The named entities of formulas, consulted by the XML parser before its
// predefined five. The invisible operators map to private-use characters that
// the layout recognises; "&Upsilon;" is the hooked form U+03D2 on purpose.
#include "typeset/mathml/math_renderer.h"

namespace oxe {

// Keys hold the ampersand and the semicolon, and case matters: "&int;" is a single integral and
// "&Int;" a double one. A value may be longer than one character, as "NaN" and "true" are. Some
// values matter to the layout as well as to the eye: "&sum;" and "&Sum;" both give U+2211, which
// is measured and drawn as a large operator, whereas U+2A06 from "&bigsqcup;" is not among those
// and is set as ordinary text. "&hat;" and "&UnderBar;" give plain characters, so typing ^ or _ in
// an operator has the same effect. The null row must stay last.
const XmlEntity kMathEntityTable[] = {
    {"&InvisibleComma;", "\uE89C"}, {"&ic;", "\uE89C"}, {"&InvisibleTimes;", "\uE89E"},
    {"&it;", "\uE89E"}, {"&ApplyFunction;", "\uE8A0"}, {"&af;", "\uE8A0"},
    {"&ImaginaryI;", "i"}, {"&plus;", "+"}, {"&minus;", "\u2212"}, {"&PlusMinus;", "\u00B1"},
    {"&plusmn;", "\u00B1"}, {"&CenterDot;", "\u00B7"}, {"&ne;", "\u2260"}, {"&equiv;", "\u2261"},
    {"&nequiv;", "\u2262"}, {"&le;", "\u2264"}, {"&ge;", "\u2265"}, {"&ll;", "\u226A"},
    {"&Gg;", "\u226B"}, {"&pi;", "\u03C0"}, {"&ExponentialE;", "e"}, {"&ee;", "e"},
    {"&infin;", "\u221E"}, {"&infty;", "\u221E"}, {"&NotANumber;", "NaN"}, {"&nan;", "NaN"},
    {"&part;", "\u2202"}, {"&PartialD;", "\u2202"}, {"&prime;", "\u2032"}, {"&Prime;", "\u2033"},
    {"&Product;", "\u220F"}, {"&hellip;", "\u2026"}, {"&vellip;", "\u22EE"}, {"&true;", "true"},
    {"&false;", "false"},
    // Large operators.
    {"&prod;", "\u220F"}, {"&coprod;", "\u2210"}, {"&amalg;", "\u2A3F"}, {"&sum;", "\u2211"},
    {"&Sum;", "\u2211"}, {"&int;", "\u222B"}, {"&Integral;", "\u222B"}, {"&Int;", "\u222C"},
    {"&iiint;", "\u222D"}, {"&iiiint;", "\u2A0C"}, {"&oint;", "\u222E"}, {"&conint;", "\u222E"},
    {"&ContourIntegral;", "\u222E"}, {"&Conint;", "\u222F"}, {"&DoubleContourIntegral;", "\u222F"},
    {"&CounterClockwiseContourIntegral;", "\u2233"}, {"&bigwedge;", "\u22C0"},
    {"&bigvee;", "\u22C1"}, {"&bigcap;", "\u22C2"}, {"&Intersection;", "\u22C2"},
    {"&bigcup;", "\u22C3"}, {"&Union;", "\u22C3"}, {"&bigodot;", "\u2A00"},
    {"&bigoplus;", "\u2A01"}, {"&bigotimes;", "\u2A02"}, {"&biguplus;", "\u2A04"},
    {"&bigsqcup;", "\u2A06"},
    // Signs, spaces and fences; the repeated rows never match, as the first wins.
    {"&times;", "\u00D7"}, {"&divide;", "\u00F7"}, {"&ensp;", "\u2002"}, {"&emsp;", "\u2003"},
    {"&thinsp;", "\u2009"}, {"&ndash;", "\u2013"}, {"&mdash;", "\u2014"}, {"&Vert;", "\u2016"},
    {"&ne;", "\u2260"}, {"&le;", "\u2264"}, {"&leq;", "\u2264"}, {"&ge;", "\u2265"},
    {"&geq;", "\u2265"}, {"&lfloor;", "\u230A"}, {"&lceil;", "\u2308"}, {"&rfloor;", "\u230B"},
    {"&rceil;", "\u2309"}, {"&lang;", "\u27E8"}, {"&rang;", "\u27E9"},
    // Accents and stretchy marks.
    {"&OverBar;", "\u203E"}, {"&OverBrace;", "\u23DE"}, {"&OverBracket;", "\u23B4"},
    {"&OverParenthesis;", "\u23DC"}, {"&hat;", "^"}, {"&caron;", "\u02C7"}, {"&breve;", "\u02D8"},
    {"&dot;", "\u02D9"}, {"&DoubleDot;", "\u00A8"}, {"&TripleDot;", "\u20DB"},
    {"&DotDot;", "\u20DC"}, {"&LeftArrow;", "\u2190"}, {"&RightArrow;", "\u2192"},
    {"&LeftRightArrow;", "\u2194"}, {"&UnderBar;", "_"}, {"&UnderBrace;", "\u23DF"},
    {"&UnderBracket;", "\u23B5"}, {"&UnderParenthesis;", "\u23DD"},
    // Greek lower case.
    {"&alpha;", "\u03B1"}, {"&beta;", "\u03B2"}, {"&gamma;", "\u03B3"}, {"&delta;", "\u03B4"},
    {"&epsilon;", "\u03B5"}, {"&zeta;", "\u03B6"}, {"&eta;", "\u03B7"}, {"&theta;", "\u03B8"},
    {"&iota;", "\u03B9"}, {"&kappa;", "\u03BA"}, {"&lambda;", "\u03BB"}, {"&mu;", "\u03BC"},
    {"&nu;", "\u03BD"}, {"&xi;", "\u03BE"}, {"&omicron;", "\u03BF"}, {"&rho;", "\u03C1"},
    {"&sigmav;", "\u03C2"}, {"&sigma;", "\u03C3"}, {"&tau;", "\u03C4"}, {"&upsilon;", "\u03C5"},
    {"&phi;", "\u03C6"}, {"&chi;", "\u03C7"}, {"&psi;", "\u03C8"}, {"&omega;", "\u03C9"},
    {"&thetav;", "\u03D1"}, {"&vartheta;", "\u03D1"}, {"&phiv;", "\u03D5"}, {"&varphi;", "\u03D5"},
    // Greek upper case.
    {"&Alpha;", "\u0391"}, {"&Beta;", "\u0392"}, {"&Gamma;", "\u0393"}, {"&Delta;", "\u0394"},
    {"&Epsilon;", "\u0395"}, {"&Zeta;", "\u0396"}, {"&Eta;", "\u0397"}, {"&Theta;", "\u0398"},
    {"&Iota;", "\u0399"}, {"&Kappa;", "\u039A"}, {"&Lambda;", "\u039B"}, {"&Mu;", "\u039C"},
    {"&Nu;", "\u039D"}, {"&Xi;", "\u039E"}, {"&Omicron;", "\u039F"}, {"&Pi;", "\u03A0"},
    {"&Rho;", "\u03A1"}, {"&Sigma;", "\u03A3"}, {"&Tau;", "\u03A4"}, {"&Upsilon;", "\u03D2"},
    {"&Phi;", "\u03A6"}, {"&Chi;", "\u03A7"}, {"&Psi;", "\u03A8"}, {"&Omega;", "\u03A9"},
    {nullptr, nullptr},
};

// The extra one is the closing null row, which kMathEntityCount leaves out. Adding or removing a
// row without changing the constant by the same amount stops the build, and so does dropping the
// null row by itself. The repeated rows are counted like the others, so removing one of them needs
// a lower count too. The check compares numbers of rows only: it does not notice a null row moved
// into the middle, nor a new name already present further up, whose later value would never be
// found.
static_assert(sizeof(kMathEntityTable) / sizeof(kMathEntityTable[0]) == kMathEntityCount + 1);

}  // namespace oxe
