// The builtin opcodes: each calls its family function with the selector that
// tells the family's members apart and the counts the instruction carries.
#include "engine/context.h"
#include "engine/conversions.h"
#include "engine/frames.h"
#include "engine/status.h"
#include "engine/vm_calls.h"
#include "engine/vm_internal.h"

namespace oxe {
namespace {

// An entry not filled yet answers "Not supported".
template <typename Fn, typename... Args>
int Call(Fn fn, InterpContext* ctx, Args... args) {
  // The argument types are deduced at each case and convert to the entry's parameter types only in
  // this call, while a wrong number of arguments fails to compile. The null test comes before the
  // context is used, so an empty entry leaves the interpreter's stack as it was.
  return fn != nullptr ? fn(ctx, args...) : kNotSupported;
}

// The value API reports a wrong kind as 45; as a builtin's answer it is 46,
// so that class dispatch applies to these instructions too.
int AsBuiltinStatus(int status) { return status == kWrongType ? kWrongTypeBuiltin : status; }

}  // namespace

// Runs one builtin instruction and returns its status. n is the instruction's input count, m its
// output count and key the library key of the current frame; each case forwards just the ones its
// family takes. Statuses of table entries come back unchanged, so a caller sees exactly what the
// family function answered.
int CallCoreBuiltin(InterpContext* ctx, int opcode, int n, int m, int key) {
  // Both tables are read through references on each call, so an entry replaced at run time takes
  // effect with the next instruction.
  const CoreBuiltinFunctions& b = CoreBuiltins();
  const VmServiceFunctions& s = VmServices();
  // Cases are grouped by family, not by number: 186 stands beside 158 because both belong to exp.
  // Literal opcodes such as 21 or 71 have table entries but no case here, so this function would
  // answer them from the default.
  switch (opcode) {
    // Constants and constructors.
    case 6: return Call(b.Inf, ctx, 'i', n);
    // The letters are case-sensitive: 'm' for opcode 8 and 'M' for opcode 9 pick different members
    // of the same family.
    case 7: return Call(b.Inf, ctx, 'n', n);
    case 8: return Call(b.Inf, ctx, 'm', n);
    case 9: return Call(b.Inf, ctx, 'M', n);
    case 10: return Call(b.Inf, ctx, 'f', n);
    case 11: return Call(b.eps, ctx, n);
    // A letter has a meaning only inside its family. 'f' goes to Inf for opcode 10, to true_ for
    // 14 and to fix for 149, so a letter must not be carried over from one family to another. The
    // trailing underscore, here and in names such as union_ and not_, keeps clear of C++ keywords.
    case 13: return Call(b.true_, ctx, 't', n);
    case 14: return Call(b.true_, ctx, 'f', n);
    // The count comes first and the direction second. With n = 3 this calls horzcat(ctx, 3, 2),
    // opcode 68 calls (3, 1), and cat passes -1 because its opcode fixes no direction.
    case 67: return Call(b.horzcat, ctx, n, 2);
    case 68: return Call(b.horzcat, ctx, n, 1);
    case 69: return Call(b.horzcat, ctx, n, -1);
    case 70: return Call(b.structmerge, ctx);
    case 74: return Call(b.join, ctx, n);
    case 75: return Call(b.zeros, ctx, 'c', n);
    case 84: return Call(b.zeros, ctx, 'z', n);
    case 85: return Call(b.zeros, ctx, 'o', n);
    case 86: return Call(b.zeros, ctx, 'e', n);
    // 'r' and 'n' share the zeros entry only here; the function behind the entry sends these two
    // letters on to the random generator.
    case 87: return Call(b.zeros, ctx, 'r', n);
    case 88: return Call(b.zeros, ctx, 'n', n);
    case 89: return Call(b.randi, ctx, n);
    case 90: return Call(b.magic, ctx);
    case 91: return Call(b.colon, ctx, n);
    case 92: return Call(b.sub2ind, ctx, n);
    // This one gets the output count, since the number of subscripts to produce depends on how
    // many results are asked for.
    case 93: return Call(b.ind2sub, ctx, m);
    // Sizes and shapes.
    case 76: return Call(b.ndims, ctx);
    case 77: return Call(b.size, ctx, n, m);
    case 78: return Call(b.length, ctx, 0);
    case 79: return Call(b.length, ctx, 1);
    case 80: return Call(b.reshape, ctx, n);
    // Squeeze borrows the reshape entry. An input count cannot be negative, so -1 cannot be
    // confused with a real n from opcode 80.
    case 81: return Call(b.reshape, ctx, -1);
    case 82: return Call(b.permute, ctx, 0);
    case 83: return Call(b.permute, ctx, 1);
    case 124: return Call(b.deal, ctx, n, m);
    case 125: return Call(b.variables, ctx, 15);
    // Reductions, grids and products.
    case 189: return Call(b.sum, ctx, 's', n);
    case 190: return Call(b.sum, ctx, 'p', n);
    case 191: return Call(b.sum, ctx, 'm', n);
    case 192: return Call(b.sum, ctx, 'd', n);
    case 193: return Call(b.sum, ctx, 'v', n);
    case 194: return Call(b.sum, ctx, 't', n);
    case 195: return Call(b.sum, ctx, 'M', n);
    case 196: return Call(b.sum, ctx, 'e', n);
    case 197: return Call(b.sum, ctx, 'k', n);
    case 198: return Call(b.cov, ctx, n);
    // Here the member number precedes the count, while ndgrid and linspace below take it last. All
    // of them are plain ints, so a swapped pair still compiles: opcode 200 with n = 2 must pass
    // (1, 2), and (2, 1) would be read as member 2 with one input.
    case 199: return Call(b.cumsum, ctx, 0, n);
    case 200: return Call(b.cumsum, ctx, 1, n);
    case 201: return Call(b.diag, ctx, n);
    case 202: return Call(b.tril, ctx, 'l', n);
    case 203: return Call(b.tril, ctx, 'u', n);
    case 204: return Call(b.repmat, ctx, n);
    case 205: return Call(b.ndgrid, ctx, n, m, 0);
    case 206: return Call(b.ndgrid, ctx, n, m, 1);
    case 207: return Call(b.linspace, ctx, n, 0);
    case 208: return Call(b.linspace, ctx, n, 1);
    case 209: return Call(b.trace, ctx);
    case 210: return Call(b.diff, ctx, n);
    case 211: return Call(b.kron, ctx);
    case 284: return Call(b.min, ctx, 0, n, m);
    case 285: return Call(b.min, ctx, 1, n, m);
    case 286: return Call(b.cross, ctx, n);
    case 287: return Call(b.dot, ctx, n);
    case 288: return Call(b.find, ctx, n, m);
    case 289: return Call(b.nnz, ctx);
    // Unary operators and elementary functions.
    case 126: return Call(b.uplus, ctx);
    case 127: return Call(b.uminus, ctx);
    case 128: return Call(b.conj, ctx);
    case 129: return Call(b.complex, ctx);
    case 131: return Call(b.imag, ctx);
    case 132: return Call(b.abs, ctx);
    case 133: return Call(b.angle, ctx);
    case 134: return Call(b.sign, ctx);
    case 135: return Call(b.ctranspose, ctx);
    case 136: return Call(b.transpose, ctx);
    case 137: return Call(b.fliplr, ctx);
    // The namesake of this family is 1 and flipdim is 0, the reverse of families such as length or
    // min, where 0 is the namesake.
    case 138: return Call(b.flipud, ctx, 1);
    case 139: return Call(b.flipud, ctx, 0);
    case 140: return Call(b.rot90, ctx, n);
    case 141: return Call(b.sort, ctx, n, m);
    // From here to setxor the families receive only the output count; the input count is not
    // forwarded.
    case 142: return Call(b.unique, ctx, m);
    case 143: return Call(b.union_, ctx, m);
    case 144: return Call(b.intersect, ctx, m);
    case 145: return Call(b.setdiff, ctx, m);
    case 146: return Call(b.setxor, ctx, m);
    case 147: return Call(b.ismember, ctx);
    case 148: return Call(b.fix, ctx, 't');
    case 149: return Call(b.fix, ctx, 'f');
    case 150: return Call(b.fix, ctx, 'c');
    case 151: return Call(b.fix, ctx, 'r');
    case 152: return Call(b.roundn, ctx);
    case 153: return Call(b.exp, ctx, 'e');
    case 154: return Call(b.exp, ctx, 'E');
    case 155: return Call(b.exp, ctx, 'l');
    // The digit is a character, not a number: exp receives the code of '1', which is 49 in ASCII.
    // Writing a bare 1 would compile and select nothing that the family knows by that letter.
    case 156: return Call(b.exp, ctx, '1');
    case 157: return Call(b.exp, ctx, 'L');
    case 158: return Call(b.exp, ctx, '2');
    case 186: return Call(b.exp, ctx, 's');
    case 159: return Call(b.reallog, ctx, 'l');
    case 187: return Call(b.reallog, ctx, 's');
    // The letter and the reciprocal flag together pick the member. The plain functions run s, c, t
    // but the reciprocal ones run c, s, t, so opcode 163 is ('c', 1) and 164 is ('s', 1).
    // Uppercase letters at 172 to 177 repeat the same pattern.
    case 160: return Call(b.sin, ctx, 's', 0);
    case 161: return Call(b.sin, ctx, 'c', 0);
    case 162: return Call(b.sin, ctx, 't', 0);
    case 163: return Call(b.sin, ctx, 'c', 1);
    case 164: return Call(b.sin, ctx, 's', 1);
    case 165: return Call(b.sin, ctx, 't', 1);
    case 172: return Call(b.sin, ctx, 'S', 0);
    case 173: return Call(b.sin, ctx, 'C', 0);
    case 174: return Call(b.sin, ctx, 'T', 0);
    case 175: return Call(b.sin, ctx, 'C', 1);
    case 176: return Call(b.sin, ctx, 'S', 1);
    case 177: return Call(b.sin, ctx, 'T', 1);
    case 185: return Call(b.sin, ctx, 'n', 0);
    case 166: return Call(b.sinh, ctx, 's', 0);
    case 167: return Call(b.sinh, ctx, 'c', 0);
    case 168: return Call(b.sinh, ctx, 't', 0);
    case 169: return Call(b.sinh, ctx, 'c', 1);
    case 170: return Call(b.sinh, ctx, 's', 1);
    case 171: return Call(b.sinh, ctx, 't', 1);
    case 179: return Call(b.sinh, ctx, 'S', 0);
    case 180: return Call(b.sinh, ctx, 'C', 0);
    case 181: return Call(b.sinh, ctx, 'T', 0);
    case 182: return Call(b.sinh, ctx, 'C', 1);
    case 183: return Call(b.sinh, ctx, 'S', 1);
    case 184: return Call(b.sinh, ctx, 'T', 1);
    case 178: return Call(b.atan2, ctx);
    case 188: return Call(b.det, ctx);
    // Binary operators.
    case 250: return Call(b.plus, ctx, '+');
    case 251: return Call(b.plus, ctx, '-');
    case 255: return Call(b.plus, ctx, '*');
    case 256: return Call(b.plus, ctx, '/');
    case 257: return Call(b.plus, ctx, '\\');
    case 258: return Call(b.plus, ctx, '%');
    case 259: return Call(b.plus, ctx, 'o');
    case 266: return Call(b.plus, ctx, '^');
    case 267: return Call(b.plus, ctx, 'r');
    case 252: return Call(b.mtimes, ctx);
    case 253: return Call(b.mrdivide, ctx);
    case 254: return Call(b.mldivide, ctx);
    case 260: return Call(b.conv, ctx, n);
    case 261: return Call(b.conv2, ctx, n);
    case 262: return Call(b.deconv, ctx, m);
    case 263: return Call(b.filter, ctx, n, m);
    case 264: return Call(b.addpol, ctx);
    case 265: return Call(b.mpower, ctx);
    case 268: return Call(b.inv, ctx);
    // Types, strings and tests.
    case 212: return Call(b.ischar, ctx);
    case 213: return Call(b.setstr, ctx, 1);
    // With n = 1 this makes the same call as opcode 213, so setstr behaves as char with a single
    // input.
    case 214: return Call(b.setstr, ctx, n);
    case 215: return Call(b.double_, ctx);
    case 216: return Call(b.single, ctx);
    case 225: return Call(b.isnumeric, ctx);
    case 226: return Call(b.isfloat, ctx);
    case 227: return Call(b.isinteger, ctx);
    case 228: return Call(b.isscalar, ctx);
    case 229: return Call(b.isvector, ctx, 'v');
    case 230: return Call(b.isvector, ctx, 'c');
    case 231: return Call(b.isvector, ctx, 'r');
    case 232: return Call(b.isvector, ctx, 'm');
    case 233: return Call(b.swapbytes, ctx);
    case 234: return Call(b.cast, ctx, 0);
    case 235: return Call(b.cast, ctx, 1);
    case 236: return Call(b.isletter, ctx, 'l');
    case 238: return Call(b.isletter, ctx, 'd');
    case 239: return Call(b.isletter, ctx, 's');
    case 240: return Call(b.upper, ctx, 'u');
    case 241: return Call(b.upper, ctx, 'l');
    case 242: return Call(b.strcmp, ctx, 0, n);
    case 243: return Call(b.strcmp, ctx, 1, n);
    case 244: return Call(b.strfind, ctx);
    case 245: return Call(b.strmatch, ctx, n);
    case 246: return Call(b.strrep, ctx);
    case 247: return Call(b.deblank, ctx, 0);
    case 248: return Call(b.deblank, ctx, 1);
    case 249: return Call(b.strtok, ctx, n, m);
    // Relational and logical operators.
    case 269: return Call(b.eq, ctx, '=');
    case 270: return Call(b.eq, ctx, '~');
    case 274: return Call(b.eq, ctx, '<');
    case 275: return Call(b.eq, ctx, '>');
    case 276: return Call(b.eq, ctx, 'L');
    case 277: return Call(b.eq, ctx, 'G');
    case 271: return Call(b.same, ctx, 0);
    case 272: return Call(b.same, ctx, 1);
    case 273: return Call(b.isequal, ctx, n);
    case 278: return Call(b.and_, ctx, '&');
    case 279: return Call(b.and_, ctx, '|');
    case 280: return Call(b.and_, ctx, '^');
    // The flag says whether to negate: 1 is not, and 0 is the logical conversion of opcode 292.
    case 281: return Call(b.not_, ctx, 1);
    case 292: return Call(b.not_, ctx, 0);
    case 282: return Call(b.any, ctx, 0, n);
    case 283: return Call(b.any, ctx, 1, n);
    case 290: return Call(b.isempty, ctx);
    case 291: return Call(b.islogical, ctx);
    case 293: return Call(b.isfinite, ctx, 'f');
    case 294: return Call(b.isfinite, ctx, 'i');
    case 295: return Call(b.isfinite, ctx, 'n');
    // Lists, cells and structures.
    case 297: return Call(b.num2list, ctx, n);
    case 298: return Call(b.num2cell, ctx, n);
    case 299: return Call(b.list2num, ctx);
    case 300: return Call(b.islist, ctx, 0);
    case 301: return Call(b.islist, ctx, 1);
    case 302: return Call(b.replist, ctx);
    case 303: return Call(b.struct_, ctx, n);
    case 304: return Call(b.structarray, ctx, n);
    case 305: return Call(b.struct2cell, ctx);
    case 306: return Call(b.cell2struct, ctx, n);
    case 307: return Call(b.isstruct, ctx);
    case 308: return Call(b.isfield, ctx);
    case 309: return Call(b.getfield, ctx);
    case 310: return Call(b.setfield, ctx);
    case 311: return Call(b.rmfield, ctx);
    case 312: return Call(b.fieldnames, ctx);
    case 313: return Call(b.orderfields, ctx, n, m);
    // Function values.
    case 322: return Call(b.eval, ctx, key, m);
    // The first argument restricts the call to builtins when it is 1. For opcode 324 with n = 2
    // and m = 1 the call is feval(ctx, 1, key, 2, 1).
    case 323: return Call(b.feval, ctx, 0, key, n, m);
    case 324: return Call(b.feval, ctx, 1, key, n, m);
    case 326: return Call(b.str2fun, ctx, key);
    case 328: return Call(b.fun2str, ctx);
    case 329: return Call(b.isfun, ctx);
    // Text, data and I/O.
    case 44: return Call(b.disp, ctx, n);
    case 45: return Call(b.rat, ctx, n, m);
    case 46: return Call(b.format, ctx, n);
    case 47: return Call(b.sprintf, ctx, n);
    case 48: return Call(b.fprintf, ctx, n, m);
    case 49: return Call(b.sscanf, ctx, m);
    case 50: return Call(b.fscanf, ctx, n, m);
    // The member flag is last here but first in fread below, and both are ints, so the compiler
    // does not notice an exchange.
    case 51: return Call(b.fgetl, ctx, n, 1);
    case 52: return Call(b.fgetl, ctx, n, 0);
    case 53: return Call(b.fread, ctx, 0, n, m);
    case 54: return Call(b.fread, ctx, 1, n, m);
    case 55: return Call(b.fwrite, ctx, 'f', n);
    case 56: return Call(b.fwrite, ctx, 's', n);
    case 57: return Call(b.fwrite, ctx, 'b', n);
    case 58: return Call(b.fclose, ctx);
    case 59: return Call(b.redirect, ctx, n, m);
    case 60: return Call(b.fflush, ctx);
    case 61: return Call(b.fseek, ctx, n, m);
    // Rewinding is a seek with fixed counts, one input and no output; whatever n and m the
    // instruction carries is ignored.
    case 62: return Call(b.fseek, ctx, 1, 0);
    case 63: return Call(b.ftell, ctx);
    case 64: return Call(b.feof, ctx);
    case 65: return Call(b.clc, ctx, n);
    // Builtins of the engine and the code manager.
    case 97: return Call(s.subsref, ctx);
    case 99: return Call(s.subsasgn, ctx);
    case 122:
    case 123: {
      // With no input the question concerns the running frame, otherwise a function given as a
      // value. Opcode 123 with n = 0 calls PushFrameArgCount(ctx, 'o'); with n = 1 it calls
      // PushFunctionArgCount(ctx, key, 1). Any nonzero n takes the second path, as n itself is not
      // passed on.
      const int which = opcode == 123 ? 1 : 0;
      if (n == 0) return PushFrameArgCount(ctx, which ? 'o' : 'i');
      return Call(s.PushFunctionArgCount, ctx, key, which);
    }
    // This conversion and the integer ones below are called directly, not through a table, and
    // report in the value API's terms. Without the mapping a wrong kind would leave as 45 and miss
    // class dispatch; other statuses pass through untouched.
    case 130: return AsBuiltinStatus(DropImaginaryPart(ctx));
    case 217: return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, 1, false, false));
    case 218: return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, 2, false, false));
    case 219: return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, 4, false, false));
    case 220: return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, 1, true, false));
    case 221: return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, 2, true, false));
    case 222: return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, 4, true, false));
    // The 8-wide pair follows the others instead of extending each run, so width and the fourth
    // argument cannot be computed from the opcode: 219 is (4, false), 220 is (1, true), 223 is (8,
    // false).
    case 223: return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, 8, false, false));
    case 224: return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, 8, true, false));
    case 296: return Call(s.exist, ctx, key, n);
    case 314: return Call(s.class_, ctx, n);
    case 315: return Call(s.isobject, ctx);
    case 316: return Call(s.isa, ctx);
    case 317: return Call(s.methods, ctx, m);
    case 318: return Call(s.superclasses, ctx);
    case 319: return Call(s.inferiorto, ctx, n);
    case 320: return Call(s.superiorto, ctx, n);
    case 321: return Call(s.isnull, ctx);
    case 325: return Call(s.inline_, ctx, key, n);
    // An unknown opcode gives the same status as an empty table entry, so callers cannot tell the
    // two apart.
    default: return kNotSupported;
  }
}

}  // namespace oxe
