"""Reference answers for the JSON differential test.

Input file: records "<length>\n<bytes>". Output file, one record per input:
  "R\n"                 rejected
  "N\n"                 accepted, but the value holds a lone surrogate and cannot be written
  "O <length>\n<bytes>" accepted, with the cache form of the value
Python's json is more lenient than our reader in two places, handled here: it never sees bytes
(so the input is decoded strictly first) and a leading byte-order mark is refused explicitly.
"""
import json
import sys

sys.set_int_max_str_digits(0)


def answer(raw):
    try:
        text = raw.decode("utf-8", errors="strict")
    except UnicodeDecodeError:
        return b"R\n"
    if text.startswith("\ufeff"):
        return b"R\n"
    try:
        value = json.loads(text)
    except (ValueError, RecursionError):
        return b"R\n"
    try:
        out = json.dumps(value, ensure_ascii=False).encode("utf-8", errors="strict")
    except UnicodeEncodeError:
        return b"N\n"
    return b"O %d\n" % len(out) + out


def main():
    data = open(sys.argv[1], "rb").read()
    pos = 0
    with open(sys.argv[2], "wb") as out:
        while pos < len(data):
            nl = data.index(b"\n", pos)
            n = int(data[pos:nl])
            out.write(answer(data[nl + 1:nl + 1 + n]))
            pos = nl + 1 + n


main()
