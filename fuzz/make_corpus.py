#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/NAME, where
NAME is the target's name without "_fuzz".

The seeds come from the project's own texts (examples, test fixtures, the
literals the tests hand to the converters) and from running the real
programs on them: vzpack's packed programs give the state images (the
state-image target must restore each, else the script ends with status 1
after the run), and that target splits the started and drawn applications
into the engine images, plot memories and variable stores the other
targets read; vzrun writes data files and
exchange texts; oxe turns TeX into MathML. Every seed carries the setting
bytes its target reads first. Files already in a corpus folder stay (they
may be findings kept as regression inputs); seeds of the same content are
written once.

    fuzz/make_corpus.py [--tools build/release/tools] [--fuzz build/fuzz/fuzz]
"""

import argparse
import hashlib
import random
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
CORPUS = TOP / "fuzz" / "corpus"
LARGEST_SEED = 64 * 1024

written = {}  # target -> set of content digests
refused = []  # applications whose packed image the state-image target refuses


def corpus_name(target):
    """A target's corpus folder: its name without the common suffix."""
    return target.removesuffix("_fuzz")


def put(target, name, data):
    """Writes one seed; the name says what it is, its content keeps it unique."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    if len(data) > LARGEST_SEED:
        return
    digests = written.setdefault(target, set())
    digest = hashlib.sha1(data).hexdigest()
    folder = CORPUS / corpus_name(target)
    if digest in digests:
        return
    if not digests:
        folder.mkdir(parents=True, exist_ok=True)
        digests.update(hashlib.sha1(p.read_bytes()).hexdigest() for p in folder.iterdir() if p.is_file())
        if digest in digests:
            return
    digests.add(digest)
    safe = re.sub(r"[^A-Za-z0-9_.-]+", "_", name).strip("_")[:60] or "seed"
    path = folder / safe
    k = 2
    while path.exists():
        path = folder / f"{safe}_{k}"
        k += 1
    path.write_bytes(data)


# --- Literals of the tests ------------------------------------------------

ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]{1,2}|[0-7]{1,3}|.)', re.S)
SIMPLE = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "a": "\a", "f": "\f",
          "v": "\v", "b": "\b", "?": "?"}


def decode_c(body):
    def one(m):
        e = m.group(1)
        if e[0] == "x":
            return chr(int(e[1:], 16))
        if e[0] in "01234567" and (len(e) > 1 or e == "0"):
            return chr(int(e, 8))
        return SIMPLE.get(e, e)

    return ESCAPE.sub(one, body)


LITERAL = re.compile(r'\s*"((?:[^"\\\n]|\\.)*)"', re.S)
RAW = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)


def literals_after(text, prefix):
    """The string arguments that follow every match of `prefix` (adjacent
    literals joined, as the compiler joins them)."""
    found = []
    for m in re.finditer(prefix, text):
        at, parts = m.end(), []
        while True:
            lit = LITERAL.match(text, at)
            if not lit:
                break
            parts.append(decode_c(lit.group(1)))
            at = lit.end()
        if parts:
            found.append("".join(parts))
    return found


def test_sources(*globs):
    for pattern in globs:
        for path in sorted(TOP.glob(pattern)):
            yield path, path.read_text(encoding="utf-8", errors="replace")


def latin1(text):
    """Test literals written with \\x escapes are bytes: keep them as bytes."""
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError:
        return text.encode("utf-8")


# --- Texts written for the corpus -----------------------------------------

# Applications beside the examples: the size and function-value cases of
# hostile texts, menus, languages and every kind of handler.
APPS = {
    "size_in_init": 'variable a\ninit a = 1\ninit vzwindowsize([20000 20000])\nfigure "F"\ndraw plot(1:3)\n',
    "size_huge": 'variable _winsize\ninit _winsize = [1e6 1e6]\nfigure "F"\ndraw plot([1 2])\n',
    "function_values": (
        'variable f g h\ninit (f, g, h) = deal(@(x) 2 * x, inline(\'x + 1\'), str2fun(\'sin\'))\n'
        'keydown "p" disp(f(2))\nkeydown "q" disp(g(1))\nkeydown "r" disp(h(0))\n'
        'import "code" f = _xdata\nexport "code" _xdata = f\n'),
    "outside_code": 'variable a\nimport "matrix" a = _xdata\nkeydown "p" disp(a(1))\nkeydown "h" disp(a(\'HOME\'))\n',
    "menus_languages": (
        'title "Menus"\nversion "1.0"\nhelp "Press a key"\nvariable n\ninit n = 0\n'
        'beginmenu "Count"\nmenu "Up" n = n + 1\nseparator\nbeginsubmenu "More"\nmenu "Down" n = n - 1\n'
        'endsubmenu\nendmenu\nbeginlanguage "fr"\ntitle "Menus fr"\nendlanguage\n'
        'figure "Plot"\ndraw plot(1:n + 1)\nkeydown "up" n = n + 1\nidle n = n\n'),
    "functions_block": (
        'title "Functions"\nvariable x y\nfunctions\n{@\nfunction [a, b] = start\n  a = 1; b = [1 2; 3 4];\n'
        'function r = step(a)\n  r = a + 1;\n@}\ninit (x, y) = start\nkeydown "right" x = step(x)\n'
        'figure "Grid"\ndraw plot3([0 x], [0 1], [0 y(1)])\nmousedrag 1 x = step(x)\n'
        'export "matrix" _xdata = y\nimport "matrix" _enable(strcmp(_xdatatype, \'matrix\')) y = _xdata\n'),
}

# Exchange texts: typed and plain, with links, and function values made
# from outside that call the canary record of the exchange target.
EXCHANGE = {
    "matrix": '%VZ xdata "matrix"\n[1 2; 3 4]\n',
    "text": "plain text\twith a tab\n",
    "typed_text": "%VZ xdata \"text\"\n'abc'\n",
    "link": '%VZ xdata "matrix"\n%VZ link 01 02\n[1 2 3]\n',
    "crlf": '%VZ xdata "matrix"\r\n[1; 2]\r\n',
    "list": '%VZ xdata "list"\n{1, \'two\', [3 4]}\n',
    "huge_size": '%VZ xdata "matrix"\nzeros(20000)\n',
    "window_size": '%VZ xdata "matrix"\n[20000 20000]\n',
    "anonymous_escape": '%VZ xdata "matrix"\n@(varargin) fuzzescape()\n',
    "anonymous_argument": '%VZ xdata "matrix"\n@(x) fuzzescape(x)\n',
    "reference_escape": '%VZ xdata "matrix"\n@fuzzescape\n',
    "inline_escape": "%VZ xdata \"matrix\"\ninline('fuzzescape(x)')\n",
    "str2fun_escape": "%VZ xdata \"matrix\"\nstr2fun('fuzzescape')\n",
    "str2obj_escape": "%VZ xdata \"matrix\"\nstr2obj('@(varargin) fuzzescape()')\n",
    "anonymous_getenv": '%VZ xdata "matrix"\n@(varargin) getenv(\'HOME\')\n',
    "anonymous_harmless": '%VZ xdata "matrix"\n@(x) 2 * x\n',
}

OXE_SNIPPETS = [
    "x = 1 + 2 * 3;",
    "a = [1 2; 3 4]'; b = a .* a; c = a \\ [1; 2];",
    "for k = 1:10\n  if mod(k, 2) == 0, continue; end\n  s = k;\nend",
    "while true\n  break\nend",
    "switch 'a'\n  case {'a', 'b'}\n    y = 1;\n  otherwise\n    y = 2;\nend",
    "try\n  error('x');\ncatch\n  z = lasterr;\nend",
    "function r = f(varargin)\n  r = nargin;\nend",
    "f = @(x, y) x + y; g = f(1, 2);",
    "s = sprintf('%5.2f|%s', pi, 'text');",
    "c = {1, 'two', [3 4]}; n = numel(c);",
    "h = inline('x + 1'); k = str2fun('sin'); v = h(k(0));",
    "vzwindowsize([20000 20000])",
    "%{\nblock comment\n%}\nq = 1; % line comment",
    "x = 1 ...\n  + 2;",
    "a(2, :) = []; b{end + 1} = 'z'; s.f.g = 3;",
]

TEX = [
    r"\frac{a}{b^2}+\sqrt{x}", r"\sum_{k=1}^{n} k^2", r"\int_0^\infty e^{-x}\,dx",
    r"\left( \begin{matrix} a & b \\ c & d \end{matrix} \right)", r"\alpha \beta \Gamma",
    r"x_{i,j}^{2}", r"\sqrt[3]{\frac{1}{1+x}}", r"\hbox{text} \mathrm{d}x", r"\lim_{x \to 0} \frac{\sin x}{x}",
    r"\begin{array}{cc} 1 & 2 \\ 3 & 4 \end{array}", r"\overline{z} \hat{a} \vec{v}", r"a \leq b \neq c",
]

MARKUP = [
    "= Title\n== Section\n* item **bold** //italic//\n# one\n# two\n\n----\n",
    "[[http://x.example|link]] {{image.png|alt}} $$x^2$$ and $y$\n",
    "{{{\nverbatim\n}}}\n|= head |= head\n| a | b\n",
    "; term\n: definition\n:: indented\n<<A content>> @@ text\n",
    "~**escaped\\\\line break __under__ ^^sup^^ ,,sub,,\n",
]

FORMATS = ["%d", "%5.2f|%s", "%-10.3e\n", "%x %o %c %%", "%*d", "%+.17g", "%s and %s", "%[abc]", "%.99999999999f",
           "%999999999d", "%c%c%c", "%g\t%G", "%05.1f", "%u"]

NUMBERS = ["0", "-0", "1.5", "1e308", "1e-324", "2.2250738585072014e-308", "0x1F", "Inf", "-Inf", "NaN",
           "123456789012345678901234567890", ".5e+3", "1.7976931348623157e308", "4.9e-324"]

STYLES = ["r-o", "b:*", "g--", "k-.", "#ff0000", "m^", "cd", "y[", "w.", "r-o,b:*", "red", "0.5 0.5 0.5"]


# --- Seeds per target -------------------------------------------------------


def oxe_texts():
    texts = {}
    for path in sorted(TOP.glob("examples/*.ox[el]")) + sorted(TOP.glob("tests/lang/data/*.oxe")):
        texts[path.stem] = path.read_bytes()
    for k, text in enumerate(OXE_SNIPPETS):
        texts[f"snippet_{k:02}"] = text.encode()
    return texts


def vz_texts():
    texts = {name: text.encode() for name, text in APPS.items()}
    for path in sorted(TOP.glob("examples/*.vz")) + sorted(TOP.glob("tests/tools/data/*/*.vz")):
        texts[path.stem] = path.read_bytes()
    # Applications the tests write: raw literals with a handler line.
    for path, text in test_sources("tests/tools/*.cpp", "tests/framework/*.cpp", "tests/shell/*.cpp"):
        for k, m in enumerate(RAW.finditer(text)):
            body = m.group(2)
            if re.search(r'^(init|figure|keydown|variable|title) ', body, re.M) and len(body) < 4096:
                texts[f"{path.stem}_{k}"] = body.encode()
    return texts


def seed_text_targets(vz, oxe):
    for name, text in oxe.items():
        put("scanner_fuzz", name, text)
        put("statement_parser_fuzz", name, bytes([0x80, 0x00]) + text)
        put("statement_parser_fuzz", name + "_verbatim", bytes([0x88, 0x03]) + text)
        put("compiler_fuzz", name, bytes([0xC4]) + text)
        if len(text) < 4096:
            put("command_line_fuzz", name, bytes([0x00]) + text)
            put("command_line_fuzz", name + "_compared", bytes([0x06]) + text)
        put("library_source_fuzz", name, text)
        put("tokenizer_fuzz", name,
            b"k if else elseif end for while function return\ns + - * / = == ( ) [ ] { } ; ,\n"
            b"l %\nb %{ %}\nq\x00'\nw_\x00" + text)
    # Single lines of the examples as expressions, with every setting.
    lines = [l.strip() for t in oxe.values() for l in t.decode("utf-8", "replace").splitlines()]
    lines = [l for l in lines if l and not l.startswith("%") and len(l) < 200]
    for k, line in enumerate(lines[:24]):
        put("compiler_fuzz", f"line_{k:02}", bytes([(k * 37) & 0xFF | 4]) + line.encode())
    # Drawn calls: a name's two bytes, the counts, the arguments' bytes.
    rng = random.Random(7)
    for k in range(16):
        put("command_line_fuzz", f"calls_{k:02}", bytes([0x01] + [rng.randrange(256) for _ in range(24)]))
    # Drawn statements: each a form's byte, two variables' and three values'.
    for k in range(16):
        put("command_line_fuzz", f"statements_{k:02}", bytes([0x03] + [rng.randrange(256) for _ in range(36)]))
    # Drawn figure commands: the settings, view limits of 0 to 10, the calls.
    limits = struct.pack("<4d", 0, 10, 0, 10)
    for k in range(16):
        put("figure_commands_fuzz", f"calls_{k:02}", bytes([k & 3]) + limits + bytes(rng.randrange(256) for _ in range(40)))
    # The mouse (settings bit 2): a mode, then a press on the point of drag
    # id 1 near the view's centre, a drag, the release, a wheel turn, a
    # double click, a hover and a leave; the same with Shift and in the
    # second figure; then drawn calls; half of them in a block that moves
    # at every growth. A random source of its own, so that the seeds above
    # and below stay as they were.
    mouse = random.Random(13)
    gestures = [(0, 128, 128), (1, 150, 110), (1, 180, 90), (2, 0, 0), (5, 0x30, 0), (3, 128, 128),
                (4, 100, 100), (7, 0, 0)]
    for k, mode in enumerate([1, 2, 3, 4, 5, 11, 16, 17]):
        events = [(6, mode, 0)] + gestures + [(op | 8, x, y) for op, x, y in gestures[:4]] + \
                 [(op | 16, x, y) for op, x, y in gestures]
        settings = 4 | (k & 3) | (8 if k >= 4 else 0)
        put("figure_commands_fuzz", f"mouse_{k:02}",
            bytes([settings]) + limits + bytes([len(events)]) + bytes(b for e in events for b in e) +
            bytes(mouse.randrange(256) for _ in range(24)))
    # Drawn statements among calls of the functions the text defines (the
    # first byte's bit 3): a random source of their own, so that the seeds
    # above stay as they were.
    frames = random.Random(11)
    for k in range(16):
        put("command_line_fuzz", f"statements_and_calls_{k:02}",
            bytes([0x0b] + [frames.randrange(256) for _ in range(36)]))
    put("library_source_fuzz", "main_and_libraries",
        b"use a\nfunction r = main(x)\n  r = helper(x);\n\xffuse b\nfunction r = helper(x)\n  r = x + 1;\n"
        b"\xfffunction y = b1\n  y = 2;\n\xff#pragma sandboxed\nfunction c1\n")
    for name, text in vz.items():
        put("vz_parser_fuzz", name, text)
    for name, text in EXCHANGE.items():
        # The text's length chooses the import item: pad it to reach each.
        for pad in range(3):
            padded = text.encode() + b" " * ((pad - len(text.encode())) % 3)
            put("exchange_text_fuzz", f"{name}_{pad}", padded)
    for path in sorted(TOP.glob("tests/tools/data/outside_code/*.txt")):
        data = path.read_bytes()
        put("exchange_text_fuzz", path.stem + "_code", data + b" " * ((2 - len(data)) % 3))
    # Dialog answers: a handler byte, then the edited texts.
    for k, answers in enumerate([b"[1 2; 3 4]\x00'text'", b"5", b"'b'", b"1, 'two'",
                                 b"@(varargin) fuzzescape()\x00[]", b"inline('x')\x00str2fun('sin')",
                                 b"[20000 20000]\x00zeros(1, 3)", b"\x00\x00"]):
        put("dialog_fuzz", f"answers_{k}", bytes([k % 3]) + answers)


def seed_typeset(mathml):
    tex = list(TEX)
    for _, text in test_sources("tests/typeset/tex_converter_test.cpp", "tests/typeset/latex2mathml_test.cpp"):
        tex += [t for t in literals_after(text, r'(?:Convert\w*|Tex\w*|Latex\w*|\{)\s*(?=")') if 2 < len(t) < 400]
        # The tables' expected MathML, beside what oxe wrote.
        mathml += [latin1(t) for t in literals_after(text, r',\s*(?=")') if t.startswith("<m") and len(t) < 2000]
    for k, formula in enumerate(dict.fromkeys(tex)):
        if k >= 40:
            break
        data = latin1(formula)
        put("tex_mathml_fuzz", f"formula_{k:02}", bytes([0x00, 0xFF, 0x0F, 0x00]) + data)
        wide = formula.encode("utf-16-le", "replace")
        put("tex_mathml_fuzz", f"formula_{k:02}_wide", bytes([0x30, 0x00, 0x00, 0x01]) + wide)
    markup = list(MARKUP)
    for _, text in test_sources("tests/typeset/markup*_test.cpp", "tests/typeset/style_runs_tool_test.cpp"):
        markup += [t for t in literals_after(text, r'Convert\w*\(') if len(t) > 2]
    for k, text in enumerate(dict.fromkeys(markup)):
        if k >= 40:
            break
        put("markup_fuzz", f"markup_{k:02}", bytes([k % 10, 0, 0, 0, 0, 12, 0xFF, 0xFF]) + latin1(text))
    for k, text in enumerate(list(dict.fromkeys(mathml))[:30]):
        put("mathml_layout_fuzz", f"mathml_{k:02}", bytes([0x08, 0x00, 0x10]) + text)
        put("mathml_layout_fuzz", f"mathml_{k:02}_small", bytes([0x02, 0x40, 0x00]) + text)
        put("xml_parser_fuzz", f"mathml_{k:02}", bytes([0x07, 0x05]) + text)
        put("xml_parser_fuzz", f"mathml_{k:02}_tight", bytes([0x0B, 0x01]) + text)
    put("xml_parser_fuzz", "document", b"\x07\x10<?xml version=\"1.0\"?>\n<!-- c -->\n<a x='1'><b/><![CDATA[<>]]>&amp;</a>")


def seed_small_grammars():
    for k, f in enumerate(FORMATS):
        put("format_printf_fuzz", f"format_{k:02}", bytes([(k * 9) & 0x7F | 3]) + f.encode())
        put("format_printf_fuzz", f"format_{k:02}_file", bytes([0x80 | (k * 9) & 0x3F | 2]) + f.encode())
    for k, (f, text) in enumerate([("%d %d", "12 34"), ("%f,%s", "1.5,word"), ("%[a-z]%n", "abc1"),
                                   ("%x%o", "ff 17"), ("%c%c", "\xf1\x02xy"), ("%*d %s", "5 rest")]):
        data = f.encode("latin-1") + text.encode("latin-1")
        put("sscanf_fuzz", f"scan_{k}", bytes([max(1, 256 * len(f) // len(data))]) + data)
    for k, n in enumerate(NUMBERS):
        put("parse_number_fuzz", f"number_{k:02}", n)
    for k, s in enumerate(STYLES):
        put("style_string_fuzz", f"style_{k:02}", s)
    for k, b in enumerate(["", "TQ==", "TWE=", "TWFu", "SGVsbG8sIHdvcmxkIQ==", "a b\nc=", "////", "====",
                           "QUJD\r\nREVG"]):
        put("base64_fuzz", f"base64_{k}", b)
    for k, (a, b, text) in enumerate([(0, 1, b"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\xe9t\xe9"),
                                      (1, 0, "caf\u00e9 \u20ac".encode()), (2, 3, "wide \u4e2d".encode()),
                                      (3, 2, b"%charset utf-8\nplain"), (4, 5, b"\xff\xfe\x00a"),
                                      (5, 0, b"<meta charset=\"windows-1252\">\x80\x99")]):
        put("charset_fuzz", f"charset_{k}", bytes([a, b]) + text)


def seed_binary_lists():
    """The display-list, grid and loop targets read numbers from bytes: a
    few fixed inputs of every shape, made from one seeded generator so that
    the corpus is the same on every run of this script."""
    rng = random.Random(98)

    def word(v):
        return struct.pack("<H", (v + 64) % 2048)

    for k in range(6):
        head = struct.pack("<II", rng.getrandbits(32), rng.getrandbits(32)) + bytes([k * 41 & 0x7F, k & 3])
        objects = b"".join(word(rng.randrange(-64, 200)) for _ in range(40 + 20 * k))
        put("render_fuzz", f"list_{k}", head + objects)
        put("hit_test_fuzz", f"list_{k}", head[:9] + word(512) + b"".join(word(rng.randrange(0, 600))
                                                                       for _ in range(8)) + b"\x05\x00" + objects)
    for k in range(6):
        prims = b"".join(bytes([rng.randrange(3)]) + bytes(rng.randrange(16) for _ in range(9)) for _ in range(8 + k))
        put("depth_list_fuzz", f"scene_{k}", bytes([k * 3 & 0x03, 20 + 30 * k]) + prims)
    for k in range(6):
        rows, cols = 3 + k, 4 + k
        heights = bytes(rng.randrange(0, 0xF0) for _ in range((rows - 0) * (cols - 0) + 16))
        put("contour_fuzz", f"grid_{k}", bytes([rows - 2, cols - 2, (k * 5) & 0x1F]) + heights)
    for k in range(6):
        values = bytes(rng.randrange(0, 0xF0) for _ in range(12))
        ops = bytes(rng.randrange(256) for _ in range(24))
        put("layout_restore_fuzz", f"layout_{k}", bytes([k + 1, 2, 3]) + values + ops)
    for k in range(8):
        put("vm_loop_fuzz", f"program_{k}", bytes([k]) + bytes(rng.randrange(256) for _ in range(24 + 16 * k)))
    for k in range(4):
        put("data_import_fuzz", f"assignments_{k}", bytes([0]) + bytes(rng.randrange(256) for _ in range(40)))
    put("data_import_fuzz", "window_size", b"\x00" + bytes([11, 0, 2, 1, 0xF4]))


# --- The real programs ------------------------------------------------------


def run(args, cwd):
    try:
        return subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired) as error:
        print(f"make_corpus: {args[0]}: {error}", file=sys.stderr)
        return None


def seed_from_programs(tools, fuzz, vz):
    """Packs, runs and converts with the release programs; each output is a
    seed of the targets that read that kind of text or image."""
    mathml = []
    vzpack, vzrun, oxe = tools / "vzpack", tools / "vzrun", tools / "oxe"
    splitter = fuzz / "state_image_fuzz" if fuzz else None
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch)
        for name, text in vz.items():
            app = work / f"{name}.vz"
            app.write_bytes(text)
            data = work / f"{name}.vzd"
            done = run([str(vzrun), app.name, "--save-data", data.name], work)
            if done and done.returncode == 0 and data.exists():
                text = data.read_bytes()
                put("data_import_fuzz", name, b"\x01" + text)
                put("vz_parser_fuzz", name + "_data", text)
            packed = work / name
            done = run([str(vzpack), app.name, "-o", packed.name], work)
            if not (done and done.returncode == 0 and packed.exists()):
                continue
            image = packed.read_bytes()
            start = struct.unpack("<I", image[-4:])[0]
            seed = work / f"{name}.image"
            seed.write_bytes(b"\x00" + image[start:])
            put("state_image_fuzz", name, seed.read_bytes())
            if splitter and splitter.exists():
                # A seed the target refuses would stop at the header checks.
                done = subprocess.run([str(splitter), "-runs=0"], cwd=work, capture_output=True, timeout=120,
                                      env={"STATE_IMAGE_FUZZ_CHECK": str(seed), "PATH": "/usr/bin:/bin",
                                           "ASAN_OPTIONS": "detect_leaks=0"})
                if done.returncode != 0:
                    refused.append(name)
                    sys.stderr.write(done.stderr.decode(errors="replace"))
                parts = work / f"{name}.parts"
                parts.mkdir()
                done = subprocess.run([str(splitter), "-runs=0"], cwd=work, capture_output=True, timeout=120,
                                      env={"STATE_IMAGE_FUZZ_APP": str(app),
                                           "STATE_IMAGE_FUZZ_PARTS": str(parts), "PATH": "/usr/bin:/bin",
                                           "ASAN_OPTIONS": "detect_leaks=0"})
                for part in ("engine_image", "plot_memory", "variable_store"):
                    if (parts / part).exists():
                        put(f"{part}_fuzz", name, (parts / part).read_bytes())
            # What its export items write, as an application pastes it.
            menus = run([str(vzrun), app.name, "--menus"], work)
            for line in (menus.stdout.decode(errors="replace").splitlines() if menus else []):
                if line.startswith("export "):
                    title = line.split(" ", 1)[1].rsplit(" ", 1)[0]
                    copied = run([str(vzrun), app.name, "--copy", title], work)
                    if copied and copied.returncode == 0:
                        for pad in range(3):
                            out = copied.stdout + b"\n" * ((pad - len(copied.stdout)) % 3)
                            put("exchange_text_fuzz", f"{name}_export_{pad}", out)
        # MathML as the converter and the value formatter write it.
        calls = [f"disp(latex2mathml('{t.replace(chr(92), chr(92) * 2)}'))" for t in TEX]
        calls += ["disp(mathml([1 2; 3 4]))", "disp(mathml('x'))", "disp(mathml({1, 'a'}))", "disp(mathml(pi))"]
        for k, call in enumerate(calls):
            (work / f"formula{k}.oxe").write_text(call + "\n")
            done = run([str(oxe), f"formula{k}.oxe"], work)
            if done and done.returncode == 0 and done.stdout.startswith(b"<"):
                mathml.append(done.stdout)
    return mathml


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tools", type=Path, default=TOP / "build/release/tools")
    parser.add_argument("--fuzz", type=Path, default=TOP / "build/fuzz/fuzz",
                        help="the fuzz build's targets (the state-image target splits packed programs)")
    args = parser.parse_args()
    for program in ("vzpack", "vzrun", "oxe"):
        if not (args.tools / program).exists():
            sys.exit(f"make_corpus: no {args.tools / program}; build the release tools first")
    vz, oxe = vz_texts(), oxe_texts()
    mathml = seed_from_programs(args.tools, args.fuzz, vz)
    seed_text_targets(vz, oxe)
    seed_typeset(mathml)
    seed_small_grammars()
    seed_binary_lists()
    for target in sorted(written):
        files = list((CORPUS / corpus_name(target)).iterdir())
        print(f"{target}: {len(files)} files, {sum(p.stat().st_size for p in files)} bytes")
    if refused:
        sys.exit(f"make_corpus: the state-image target refuses the images of {', '.join(refused)}")


if __name__ == "__main__":
    main()
