#!/usr/bin/env python3
"""WebVTT for the import benchmarks. Standard library only; the same arguments give the same bytes.

    make_vtt.py meeting OUT.vtt [--cues N] [--seed K]
        A one-hour meeting as meeting software writes it: N cues (default 1000) of about nine
        words each, five speakers in voice spans, an identifier line per cue.
    make_vtt.py corpus SRC_DIR OUT_DIR
        Every SRC_DIR/*.txt (bracket text, e.g. from make_corpus.py) as OUT_DIR/*.vtt: one cue
        per non-blank line, three seconds each, a line's leading [CODE] as its voice span.
"""
import argparse
import os
import random
import re
import sys

SPEAKERS = ["Anna Schmidt", "Ben Okafor", "Chloé Martin", "Dev Patel", "Eva Lindqvist"]
WORDS = ("the a to and of we I you it that is in for on this so be have can do not with "
         "budget plan team next week project meeting update question deadline review client "
         "think know just really okay right yeah well maybe need should would could time "
         "slide number data report draft call share screen minute point agree sure "
         "straße naïve café e-mail follow-up don't it's").split()


def stamp(ms):
    h, rest = divmod(ms, 3600000)
    m, rest = divmod(rest, 60000)
    s, f = divmod(rest, 1000)
    return "%02d:%02d:%02d.%03d" % (h, m, s, f)


def meeting(out, cues, seed):
    rnd = random.Random(seed)
    span = 3600000 // cues
    lines = ["WEBVTT", ""]
    words = 0
    for k in range(cues):
        n = rnd.randint(3, 15)
        words += n
        text = " ".join(rnd.choice(WORDS) for _ in range(n)).capitalize() + rnd.choice([".", "?", ","])
        start = k * span + rnd.randint(0, 300)
        lines += ["%08x-%04x/%d-0" % (rnd.getrandbits(32), rnd.getrandbits(16), k),
                  "%s --> %s" % (stamp(start), stamp(start + span - 300)),
                  "<v %s>%s</v>" % (rnd.choice(SPEAKERS), text), ""]
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))
    print("%s: %d cues, %d words" % (out, cues, words))


CODE = re.compile(r"^\[([^\]]*)\]\s*")


def corpus(src, dst):
    os.makedirs(dst, exist_ok=True)
    files = sorted(n for n in os.listdir(src) if n.endswith(".txt"))
    for name in files:
        with open(os.path.join(src, name), encoding="utf-8", newline="") as f:
            text = f.read()
        out = ["WEBVTT", ""]
        ms = 0
        for line in text.splitlines():
            line = line.strip()
            if not line:
                continue
            m = CODE.match(line)
            payload = "<v %s>%s" % (m.group(1), line[m.end():]) if m else line
            out += [stamp(ms) + " --> " + stamp(ms + 3000), payload, ""]
            ms += 3000
        with open(os.path.join(dst, name[:-4] + ".vtt"), "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(out))
    print("%s: %d files" % (dst, len(files)))


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="what", required=True)
    m = sub.add_parser("meeting")
    m.add_argument("out")
    m.add_argument("--cues", type=int, default=1000)
    m.add_argument("--seed", type=int, default=1)
    c = sub.add_parser("corpus")
    c.add_argument("src")
    c.add_argument("dst")
    a = p.parse_args()
    if a.what == "meeting":
        meeting(a.out, a.cues, a.seed)
    else:
        corpus(a.src, a.dst)


if __name__ == "__main__":
    sys.exit(main())
