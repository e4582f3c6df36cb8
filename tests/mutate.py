#!/usr/bin/env python3
"""Mutation sweep over src/: plants one small fault at a time, builds it and
runs the tests, then reports by file which faults no test caught.

Started by tests/mutate, which installs what the sweep needs first; see
there, or --help, for the options. Only the Python 3 standard library.

The faults, each applied alone, on code only (never in a comment, a string
or character literal, a preprocessor line or a static_assert):
  relational   <  -> <= >=    <= -> < >    >  -> >= <=    >= -> > <
               == -> !=       != -> ==
  logical      && <-> ||      !x -> x
  arithmetic   binary + <-> -, * <-> /, % -> /, ++ <-> --, += <-> -=,
               *= <-> /=
  bitwise      binary & <-> |, ^ -> |, << <-> >>, &= <-> |=, <<= <-> >>=
  constant     an integer literal N -> N + 1 and N - 1 (0 -> 1 only)
  keyword      true <-> false, break <-> continue
  condition    if (c) / while (c) -> if (!(c)) / while (!(c))
  statement    a one-line statement (not a declaration, not a return of a
               value) -> ;
Every sweep lists the same mutants in the same order.
"""

import argparse
import hashlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEST_BINARY = os.path.join("tests", "bpadmin_tests")

# ---------------------------------------------------------------- the lexer

PUNCTUATORS = sorted(
    """>>= <<= <=> ->* ... :: -> ++ -- << >> <= >= == != && || += -= *= /= %=
    &= |= ^= .* ##""".split(),
    key=len,
    reverse=True,
)
NUMBER = re.compile(r"\.?[0-9](?:[eEpP][+-]|[0-9a-zA-Z_.']|)*")
INTEGER = re.compile(r"(0[xX][0-9a-fA-F']+|[0-9][0-9']*)([uUlL]*)")
IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
RAW_PREFIXES = {"R", "u8R", "uR", "UR", "LR"}
TYPE_WORDS = set(
    """void char char8_t char16_t char32_t wchar_t bool short int long signed
    unsigned float double auto const volatile FILE DIR""".split()
)
KEYWORDS = TYPE_WORDS | set(
    """if else for while do switch case default break continue return goto
    sizeof alignof static_cast reinterpret_cast const_cast dynamic_cast new
    delete throw try catch namespace struct class enum union using typedef
    template typename constexpr consteval constinit static extern inline
    operator noexcept decltype""".split()
)
OPERAND_WORDS = {"this", "true", "false", "nullptr"}


class Token:
    __slots__ = ("kind", "text", "start", "end", "line", "col", "branch")

    def __init__(self, kind, text, start, line, col, branch):
        self.kind, self.text, self.start = kind, text, start
        self.end = start + len(text)
        self.line, self.col, self.branch = line, col, branch


def Tokenize(source):
    """Code tokens of source, each with its line, column and the
    preprocessor branch it stands in ("" outside any #if)."""
    tokens = []
    branches = []  # one description per open #if
    i, line, line_start, n = 0, 1, 0, len(source)
    at_line_start = True

    def Advance(to):
        nonlocal i, line, line_start
        newlines = source.count("\n", i, to)
        if newlines:
            line += newlines
            line_start = source.rindex("\n", i, to) + 1
        i = to

    while i < n:
        c = source[i]
        if c == "\n":
            Advance(i + 1)
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if source.startswith("//", i):
            end = source.find("\n", i)
            Advance(n if end < 0 else end)
            continue
        if source.startswith("/*", i):
            end = source.find("*/", i + 2)
            Advance(n if end < 0 else end + 2)
            continue
        if c == "#" and at_line_start:
            end = i
            while True:  # a directive runs on over backslash-newlines
                end = source.find("\n", end)
                if end < 0:
                    end = n
                    break
                if source[end - 1] != "\\":
                    break
                end += 1
            directive = " ".join(source[i + 1 : end].replace("\\\n", " ").split())
            word = IDENT.match(directive)
            word = word.group(0) if word else ""
            rest = directive[len(word) :].strip()
            if word in ("if", "ifdef", "ifndef"):
                branches.append(f"#{word} {rest}")
            elif word in ("elif", "else") and branches:
                head = branches[-1].split(" (")[0]
                branches[-1] = f"{head} (#{word} {rest})".replace(" )", ")")
            elif word == "endif" and branches:
                branches.pop()
            Advance(end)
            continue
        at_line_start = False
        col = i - line_start + 1
        branch = "; ".join(branches)
        ident = IDENT.match(source, i)
        if ident:
            word = ident.group(0)
            after = ident.end()
            if word in RAW_PREFIXES and source.startswith('"', after):
                open_paren = source.index("(", after)
                delimiter = source[after + 1 : open_paren]
                end = source.index(")" + delimiter + '"', open_paren) + len(delimiter) + 2
                tokens.append(Token("string", source[i:end], i, line, col, branch))
                Advance(end)
                continue
            tokens.append(Token("ident", word, i, line, col, branch))
            i = after
            continue
        if c.isdigit() or (c == "." and i + 1 < n and source[i + 1].isdigit()):
            number = NUMBER.match(source, i).group(0)
            tokens.append(Token("number", number, i, line, col, branch))
            i += len(number)
            continue
        if c in "\"'":
            end = i + 1
            while end < n and source[end] != c:
                end += 2 if source[end] == "\\" else 1
            kind = "string" if c == '"' else "char"
            tokens.append(Token(kind, source[i : end + 1], i, line, col, branch))
            Advance(end + 1)
            continue
        for p in PUNCTUATORS:
            if source.startswith(p, i):
                break
        else:
            p = c
        tokens.append(Token("punct", p, i, line, col, branch))
        i += len(p)
    return tokens


# ------------------------------------------------------- the mutant makers


class Mutant:
    __slots__ = ("path", "line", "col", "edits", "before", "after", "branch")

    def __init__(self, path, token, edits, before, after):
        self.path, self.line, self.col = path, token.line, token.col
        self.edits = edits  # (start, end, text), apart from each other
        self.before, self.after, self.branch = before, after, token.branch

    def Apply(self, source):
        for start, end, text in sorted(self.edits, reverse=True):
            source = source[:start] + text + source[end:]
        return source

    def Where(self):
        return f"{self.path}:{self.line}:{self.col}"

    def Change(self):
        return f"{self.before} -> {self.after}"


RELATIONAL = {
    "<": ["<=", ">="],
    "<=": ["<", ">"],
    ">": [">=", "<="],
    ">=": [">", "<"],
    "==": ["!="],
    "!=": ["=="],
}
ALWAYS = {"&&": ["||"], "||": ["&&"], "++": ["--"], "--": ["++"],
          "+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="],
          "&=": ["|="], "|=": ["&="], "<<=": [">>="], ">>=": ["<<="]}
BINARY = {"+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["/"],
          "&": ["|"], "|": ["&"], "^": ["|"], "<<": [">>"], ">>": ["<<"]}
WORDS = {"true": "false", "false": "true", "break": "continue",
         "continue": "break"}
CASTS = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast"}
OPENERS = {"(": ")", "[": "]", "{": "}"}


def Matching(tokens, k):
    """Index of the bracket that closes the one at k, or None."""
    want, depth = OPENERS[tokens[k].text], 0
    for j in range(k, len(tokens)):
        text = tokens[j].text
        if text == tokens[k].text:
            depth += 1
        elif text == want:
            depth -= 1
            if depth == 0:
                return j
    return None


def TypeNames(tokens):
    """Words that name a type here: the fixed ones, any "*_t", and those
    declared by struct, class, enum or using."""
    names = set(TYPE_WORDS)
    for k, t in enumerate(tokens):
        if t.kind != "ident":
            continue
        if t.text.endswith("_t"):
            names.add(t.text)
        if t.text in ("struct", "class", "enum", "union", "using") and k + 1 < len(tokens):
            following = tokens[k + 1]
            if following.text == "class" and k + 2 < len(tokens):
                following = tokens[k + 2]
            if following.kind == "ident":
                names.add(following.text)
    return names


def Skipped(tokens):
    """Indices of tokens left alone: inside static_assert, and the angle
    brackets of a cast."""
    skipped = set()
    for k, t in enumerate(tokens):
        if t.text == "static_assert" and k + 1 < len(tokens) and tokens[k + 1].text == "(":
            end = Matching(tokens, k + 1)
            skipped.update(range(k, (end if end is not None else k) + 1))
        if t.text in CASTS and k + 1 < len(tokens) and tokens[k + 1].text == "<":
            depth = 0
            for j in range(k + 1, len(tokens)):
                if tokens[j].text == "<":
                    depth += 1
                elif tokens[j].text == ">":
                    depth -= 1
                    if depth == 0:
                        skipped.update(range(k + 1, j + 1))
                        break
    return skipped


def IsOperand(token, types, binary_also_unary):
    """True when token can end an operand, so that the operator after it is
    binary."""
    if token is None:
        return False
    if token.kind in ("number", "char", "string"):
        return True
    if token.text in (")", "]"):
        return True
    if token.kind == "ident":
        if token.text in OPERAND_WORDS:
            return True
        if token.text in KEYWORDS:
            return False
        # "char* p" and "int& x": a * or & after a type name declares.
        return not (binary_also_unary and token.text in types)
    return False


def StatementLines(tokens, skipped):
    """(first, last) token indices of the one-line statements that may be
    deleted."""
    spans = []
    k = 0
    while k < len(tokens):
        line = tokens[k].line
        j = k
        while j + 1 < len(tokens) and tokens[j + 1].line == line:
            j += 1
        first, last = tokens[k], tokens[j]
        before = tokens[k - 1].text if k > 0 else ";"
        if before == ")" and not ClosesHeader(tokens, k - 1):
            before = ""  # a line that goes on with an expression
        after = tokens[j + 1].text if j + 1 < len(tokens) else ""
        words = [t.text for t in tokens[k : j + 1]]
        balanced = all(
            words.count(o) == words.count(c) for o, c in OPENERS.items()
        )
        declaration = (
            first.text in TYPE_WORDS
            or first.text in ("constexpr", "static", "using", "struct", "namespace",
                              "template", "typedef", "enum", "extern", "inline")
            or Declares(tokens, k, j)
        )
        value_return = first.text == "return" and words != ["return", ";"]
        if (
            last.text == ";"
            and (first.kind == "ident" or first.text in ("++", "--"))
            and balanced
            and before in (";", "{", "}", ")", "else", ":")
            and first.text not in ("case", "default", "}", "else", "{")
            and k not in skipped
            and not declaration
            and not value_return
            and after != "else"
            and words != [";"]
        ):
            spans.append((k, j))
        k = j + 1
    return spans


def ClosesHeader(tokens, k):
    """True when the ")" at k ends the head of an if, while or for."""
    depth = 0
    for j in range(k, -1, -1):
        if tokens[j].text == ")":
            depth += 1
        elif tokens[j].text == "(":
            depth -= 1
            if depth == 0:
                return j > 0 and tokens[j - 1].text in ("if", "while", "for")
    return False


def Declares(tokens, k, j):
    """True when tokens k..j start as "Type name" or "ns::Type name", a
    declaration."""
    m = k
    while m + 2 <= j and tokens[m].kind == "ident" and tokens[m + 1].text == "::":
        m += 2
    m += 1
    while m <= j and tokens[m].text in ("*", "&", "const"):
        m += 1
    return (
        tokens[k].kind == "ident"
        and m <= j
        and tokens[m].kind == "ident"
        and tokens[m].text not in KEYWORDS
    )


def OffByOne(text):
    match = INTEGER.fullmatch(text)
    if not match:
        return []
    digits, suffix = match.group(1).replace("'", ""), match.group(2)
    hex_form = digits[:2] in ("0x", "0X")
    value = int(digits, 16 if hex_form else 10)
    results = [value + 1] + ([value - 1] if value > 0 else [])
    return [(f"0x{v:X}" if hex_form else str(v)) + suffix for v in results]


def MakeMutants(path, source):
    tokens = Tokenize(source)
    types = TypeNames(tokens)
    skipped = Skipped(tokens)
    mutants = []

    def Swap(token, replacement):
        mutants.append(Mutant(path, token, [(token.start, token.end, replacement)],
                              token.text, replacement))

    for k, t in enumerate(tokens):
        if k in skipped:
            continue
        previous = tokens[k - 1] if k > 0 else None
        if t.kind == "punct":
            for r in RELATIONAL.get(t.text, []) + ALWAYS.get(t.text, []):
                Swap(t, r)
            if t.text in BINARY and IsOperand(previous, types, t.text in "*&"):
                for r in BINARY[t.text]:
                    Swap(t, r)
            if t.text == "!":
                Swap(t, "")
        elif t.kind == "number":
            for r in OffByOne(t.text):
                Swap(t, r)
        elif t.kind == "ident":
            if t.text in WORDS:
                Swap(t, WORDS[t.text])
            if t.text in ("if", "while") and k + 1 < len(tokens) and tokens[k + 1].text == "(":
                close = Matching(tokens, k + 1)
                if close is not None:
                    inner = source[tokens[k + 1].end : tokens[close].start]
                    shown = " ".join(inner.split())
                    shown = shown if len(shown) <= 40 else shown[:37] + "..."
                    mutants.append(Mutant(
                        path, t,
                        [(tokens[k + 1].end, tokens[k + 1].end, "!("),
                         (tokens[close].start, tokens[close].start, ")")],
                        f"{t.text} ({shown})", f"{t.text} (!({shown}))"))
    for first, last in StatementLines(tokens, skipped):
        text = source[tokens[first].start : tokens[last].end]
        shown = " ".join(text.split())
        shown = shown if len(shown) <= 50 else shown[:47] + "..."
        mutants.append(Mutant(path, tokens[first],
                              [(tokens[first].start, tokens[last].end, ";")],
                              shown, "(deleted)"))
    mutants.sort(key=lambda m: (m.line, m.col, m.before, m.after))
    # Two makers may reach the same text: keep the first.
    seen, unique = set(), []
    for m in mutants:
        mutated = m.Apply(source)
        if mutated != source and mutated not in seen:
            seen.add(mutated)
            unique.append(m)
    return unique


# ------------------------------------------------------------- the runner


def Run(command, cwd, timeout, env=None):
    """(status, output, seconds); status None when the timeout ran out. The
    command and all it started are ended then."""
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True)
    try:
        output, _ = process.communicate(timeout=timeout)
        status = process.returncode
    except subprocess.TimeoutExpired:
        End(process)
        output, _ = process.communicate()
        status = None
    except BaseException:
        End(process)
        raise
    return status, output.decode("utf-8", "replace"), time.monotonic() - started


def End(process):
    """Ends process and what it started. SIGTERM first: ninja gives each
    compiler a process group of its own, and ends them only when asked."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass  # the group had ended
    process.wait()


def Digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def ObjectOf(build, relative):
    """The object file that build compiles from the source at relative, or
    None when it compiles none."""
    suffix = os.sep + os.path.join(relative) + ".o"
    found = []
    for directory, _, files in os.walk(os.path.join(build, "CMakeFiles")):
        for name in files:
            path = os.path.join(directory, name)
            if path.endswith(suffix):
                found.append(path)
    return found[0] if len(found) == 1 else None


class Sweep:
    def __init__(self, args, work):
        self.args, self.work = args, work
        self.build = os.path.join(work, "build")
        self.fault_sweep = shutil.which("strace") and not args.no_fault_sweep

    def Configure(self):
        flags = shlex.split(os.environ.get("MUTATE_CMAKE_FLAGS", ""))
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        status, output, _ = Run(
            ["cmake", "-S", self.work, "-B", self.build, *generator,
             "-DBPADMIN_WERROR=OFF", *flags], self.work, None)
        if status != 0:
            sys.exit(f"mutate: cmake failed:\n{output}")

    def Build(self):
        return Run(["cmake", "--build", self.build, "--target", "bpadmin_tests",
                    "--parallel", "2"], self.work, self.args.build_timeout)

    def Tests(self, timeout):
        """(verdict, detail, seconds): verdict "passed", "failed" or
        "timeout"; detail names the failing test."""
        seconds = 0.0
        status, output, spent = Run(
            [os.path.join(self.build, TEST_BINARY), "--gtest_fail_fast",
             "--gtest_brief=1"], os.path.join(self.build, "tests"), timeout)
        seconds += spent
        if status is None:
            return "timeout", "bpadmin_tests", seconds
        if status != 0:
            failed = re.search(r"^\[  FAILED  \] ([\w/.]+)", output, re.M)
            if failed:
                return "failed", failed.group(1), seconds
            ended = f"signal {-status}" if status < 0 else f"status {status}"
            return "failed", f"bpadmin_tests, {ended}", seconds
        if self.fault_sweep:
            status, output, spent = Run(
                [os.path.join(self.work, "tests", "fault_sweep"),
                 os.path.join(self.build, "bpadmin"),
                 os.path.join(self.work, "examples")],
                self.work, timeout, dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
            seconds += spent
            if status is None:
                return "timeout", "FaultSweep", seconds
            if status != 0:
                return "failed", "FaultSweep", seconds
        return "passed", "", seconds


def Report(results, files, skipped_files, args, seconds, baseline, fault_sweep, out):
    w = out.write
    w("Mutation sweep: one fault at a time in src/, built and run through "
      "bpadmin_tests" + (" then FaultSweep" if fault_sweep else "") + ".\n")
    flags = os.environ.get("MUTATE_CMAKE_FLAGS", "")
    w(f"Build flags: {flags or '(none)'}\n")
    if args.sample > 1:
        w(f"Sampled: every {args.sample}th mutant of each file, from its "
          f"{args.offset}th (counting from 0).\n")
    w(f"Baseline: build {baseline[0]:.1f} s, tests {baseline[1]:.1f} s; "
      f"test timeout {baseline[2]:.0f} s.\n\n")
    header = ("file", "mutants", "killed", "survived", "no-build", "same-obj",
              "timeout", "rate")
    w("%-22s %7s %7s %8s %8s %8s %7s %7s\n" % header)
    totals = [0] * 6
    for path in files:
        rows = [r for r in results if r[0].path == path]
        counts = [len(rows)] + [sum(1 for r in rows if r[1] == v) for v in
                                ("killed", "survived", "no-build", "same-obj",
                                 "timeout")]
        counts[1] += counts[5]  # a timeout is a kill
        totals = [a + b for a, b in zip(totals, counts)]
        judged = counts[1] + counts[2]
        rate = f"{100 * counts[1] / judged:.1f}%" if judged else "-"
        w("%-22s %7d %7d %8d %8d %8d %7d %7s\n" % (path, *counts, rate))
    judged = totals[1] + totals[2]
    rate = f"{100 * totals[1] / judged:.1f}%" if judged else "-"
    w("%-22s %7d %7d %8d %8d %8d %7d %7s\n" % ("all", *totals, rate))
    w("\nkilled counts timeouts; the rate is killed / (killed + survived): "
      "mutants that did not build, and those whose object file is the "
      "original's (equivalent, or in code this build leaves out), are left "
      "out of it.\n")
    for name in skipped_files:
        w(f"{name}: not compiled by this build, so not swept\n")
    by_sweep = sum(1 for r in results if r[2] == "FaultSweep")
    if fault_sweep:
        w(f"FaultSweep killed {by_sweep} that every bpadmin_tests test let "
          "pass.\n")
    n = len(results)
    if n:
        w(f"\n{n} mutants in {seconds / 60:.1f} min: {seconds / n:.1f} s each "
          f"on average\n")
    for path in files:
        survivors = [r for r in results if r[0].path == path and r[1] == "survived"]
        if survivors:
            w(f"\nSurvivors in {path}:\n")
            for m, _, _, _ in survivors:
                where = f"  [{m.branch}]" if m.branch else ""
                w(f"  {m.Where()}: {m.Change()}{where}\n")
    same = [r for r in results if r[1] == "same-obj"]
    if same:
        w("\nSame object as the original (never tested):\n")
        for m, _, _, _ in same:
            where = f"  [{m.branch}]" if m.branch else ""
            w(f"  {m.Where()}: {m.Change()}{where}\n")
    if args.verbose:
        w("\nEvery mutant:\n")
        for m, verdict, detail, spent in results:
            w(f"  {m.Where()}: {m.Change()}: {verdict}"
              f"{' (' + detail + ')' if detail else ''} {spent:.1f} s\n")


def Main():
    parser = argparse.ArgumentParser(
        prog="tests/mutate",
        description="Mutation sweep: plants one fault at a time in the named "
        "sources (default src/*.cpp), builds each mutant in a copy of the "
        "tree and runs the tests on it, and reports the mutants no test "
        "killed. Extra cmake flags come from MUTATE_CMAKE_FLAGS.")
    parser.add_argument("files", nargs="*", metavar="FILE",
                        help="sources to mutate, e.g. src/slots.cpp")
    parser.add_argument("--list", action="store_true",
                        help="list the mutants and stop")
    parser.add_argument("--sample", type=int, default=1, metavar="K",
                        help="try only every K-th mutant of each file")
    parser.add_argument("--offset", type=int, default=0, metavar="I",
                        help="with --sample, start at the I-th (default 0)")
    parser.add_argument("--lines", metavar="A-B",
                        help="only mutants on lines A to B (one file)")
    parser.add_argument("--no-fault-sweep", action="store_true",
                        help="leave tests/fault_sweep out")
    parser.add_argument("--build-timeout", type=float, default=600)
    parser.add_argument("--keep", action="store_true",
                        help="keep the copy of the tree and its build")
    parser.add_argument("-v", "--verbose", action="store_true",
                        help="list every mutant's verdict in the report")
    args = parser.parse_args()

    files = args.files or sorted(
        os.path.join("src", f) for f in os.listdir(os.path.join(ROOT, "src"))
        if f.endswith(".cpp"))
    files = [os.path.relpath(os.path.abspath(f), ROOT) if os.path.exists(f)
             else f for f in files]
    sources = {}
    for f in files:
        try:
            with open(os.path.join(ROOT, f), encoding="utf-8", newline="") as stream:
                sources[f] = stream.read()
        except OSError as error:
            sys.exit(f"mutate: cannot read {f}: {error.strerror}")
    mutants = []
    for f in files:
        made = MakeMutants(f, sources[f])
        if args.lines:
            low, _, high = args.lines.partition("-")
            made = [m for m in made if int(low) <= m.line <= int(high or low)]
        mutants += made[args.offset :: args.sample]
    if args.list:
        for m in mutants:
            where = f"  [{m.branch}]" if m.branch else ""
            print(f"{m.Where()}: {m.Change()}{where}")
        print(f"{len(mutants)} mutants")
        return

    # The lowest priority: the sweep runs beside other work.
    os.nice(19)
    # Ends the same way on a signal as on an error: the copy goes.
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: sys.exit(128 + 15))
    work = tempfile.mkdtemp(prefix="bpadmin-mutate.")
    # The tests that drop to the user nobody run the built programs.
    os.chmod(work, 0o755)
    try:
        return RunSweep(args, work, files, sources, mutants)
    finally:
        if args.keep:
            print(f"mutate: the copy stays in {work}", file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def RunSweep(args, work, files, sources, mutants):
    # A copy of the tree as it stands, edits included, without builds or git.
    def Ignore(directory, names):
        top = os.path.abspath(directory) == ROOT
        return [n for n in names if top and (n == ".git" or n.startswith("build")
                                              or n == "dist")]
    shutil.copytree(ROOT, work, ignore=Ignore, dirs_exist_ok=True, symlinks=True)
    sweep = Sweep(args, work)
    log = sys.stderr
    print(f"mutate: {len(mutants)} mutants; building the original in {work}",
          file=log, flush=True)
    sweep.Configure()
    status, output, build_seconds = sweep.Build()
    if status != 0:
        sys.exit(f"mutate: the original does not build:\n{output}")
    verdict, detail, test_seconds = sweep.Tests(None)
    if verdict != "passed":
        sys.exit(f"mutate: the original fails its tests ({detail}); no sweep")
    # Room for a loaded machine; a mutant that loops costs this much.
    timeout = max(20.0, 4 * test_seconds)
    objects, skipped_files = {}, []
    for f in files:
        obj = ObjectOf(sweep.build, f)
        if obj is None:
            skipped_files.append(f)
        else:
            objects[f] = (obj, Digest(obj))
    mutants = [m for m in mutants if m.path in objects]
    files = [f for f in files if f in objects]
    print(f"mutate: original built, tests pass in {test_seconds:.1f} s; "
          f"timeout {timeout:.0f} s", file=log, flush=True)

    results = []
    started = time.monotonic()
    current = None  # the file that holds a mutant now
    for number, m in enumerate(mutants, 1):
        path = os.path.join(work, m.path)
        if current is not None and current != m.path:
            Write(os.path.join(work, current), sources[current], None)
        current = m.path
        obj, original_digest = objects[m.path]
        Write(path, m.Apply(sources[m.path]), obj)
        t0 = time.monotonic()
        status, output, _ = sweep.Build()
        if status != 0:
            verdict, detail = "no-build", "timeout" if status is None else ""
        elif Digest(obj) == original_digest:
            verdict, detail = "same-obj", ""
        else:
            verdict, detail, _ = sweep.Tests(timeout)
            verdict = {"failed": "killed", "passed": "survived"}.get(verdict, verdict)
        spent = time.monotonic() - t0
        results.append((m, verdict, detail, spent))
        print(f"[{number}/{len(mutants)}] {m.Where()}: {m.Change()}: "
              f"{verdict}{' (' + detail + ')' if detail else ''} {spent:.1f} s",
              file=log, flush=True)
    seconds = time.monotonic() - started
    Report(results, files, skipped_files, args, seconds,
           (build_seconds, test_seconds, timeout), sweep.fault_sweep, sys.stdout)
    return 0


def Write(path, text, obj):
    """Writes text to path with a time after obj's, so the build sees it as
    changed even on a file system with coarse times."""
    with open(path, "w", encoding="utf-8", newline="") as stream:
        stream.write(text)
    if obj is not None and os.path.exists(obj):
        after = os.stat(obj).st_mtime_ns + 1_000_000
        if os.stat(path).st_mtime_ns < after:
            os.utime(path, ns=(after, after))


if __name__ == "__main__":
    try:
        sys.exit(Main())
    except KeyboardInterrupt:
        sys.exit(130)
