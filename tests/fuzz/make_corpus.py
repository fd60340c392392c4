#!/usr/bin/env python3
"""Writes the fuzz target's seed blocks into tests/fuzz/corpus/ (run again after editing)."""
import pathlib
import struct

corpus = pathlib.Path(__file__).resolve().parent / "corpus"
declaration = '<?xml version="1.0" encoding="UTF-8"?> '


def block(xml, length=None, terminator=True):
    """JUCE's binary XML block around `xml` (text, or bytes taken as they are)."""
    text = xml if isinstance(xml, bytes) else xml.encode("utf-8")
    n = len(text) if length is None else length
    return b"VC2!" + struct.pack("<I", n) + text + (b"\0" if terminator else b"")


def param(pid, value, extra=""):
    return f'<PARAM id="{pid}" value="{value}"{extra}/>'


def params(children, tag="PARAMS", attributes=""):
    return f"{declaration}<{tag}{attributes}>{children}</{tag}>"


def record(bypass_on):
    tree = b"JUCEPrivateData\0" + b"\x01\x01" + b"Bypass\0" + b"\x01\x01" + (b"\x02" if bypass_on else b"\x03") + b"\0"
    return b"\0" * 8 + tree + struct.pack("<Q", len(tree)) + b"JUCEPrivateData"


def overlong(ch, size):
    """An ASCII character spelt as an overlong UTF-8 sequence of 2, 3 or 4 bytes."""
    c = ord(ch)
    low, high = 0x80 | (c & 0x3F), c >> 6
    return bytes({2: [0xC0 | high, low], 3: [0xE0, 0x80 | high, low], 4: [0xF0, 0x80, 0x80 | high, low]}[size])


def with_bytes(xml, inserted):
    """A block of `xml` with raw bytes put in before its last end tag."""
    text = xml.encode("utf-8")
    end = text.rfind(b"</")
    return block(text[:end] + inserted + text[end:])


standard = param("DECAY", "250.0") + param("MATERIAL", "0.5") + param("SENSITIVITY", "0.5")
worked = block(params(standard))
assert len(worked) == 169

seeds = {
    "worked-example": worked,
    "worked-example-bypass-off": worked + record(False),
    "worked-example-bypass-on": worked + record(True),
    "all-digits": block(params(param("DECAY", "123.4000015258789") + param("MATERIAL", "0.333299994468689")
                               + param("SENSITIVITY", "0.00009999999747378752"))),
    "range-ends": block(params(param("DECAY", "1500.0") + param("MATERIAL", "0.0") + param("SENSITIVITY", "1.0"))),
    "short": worked[:8],
    "wrong-magic": b"VC3!" + worked[4:],
    "length-zero": worked[:4] + b"\0\0\0\0" + worked[8:],
    "length-top-bit": block(params(standard), length=0x80000000 | 160),
    "length-too-large": block(params(standard), length=100000)[:120],
    "empty-text": block(""),
    "broken-xml": block('<PARAMS><PARAM id="DECAY" value="900"></PARAMS>'),
    "other-root": block(params(standard, tag="STATE")),
    "lower-case-root": block(params(standard, tag="params")),
    "several-lines": block('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PARAMS>\r\n  '
                           + standard.replace("/><", "/>\r\n  <") + "\r\n</PARAMS>\r\n"),
    "no-terminator": block(params(standard), terminator=False),
    "no-decay": block(params(param("MATERIAL", "0.9") + param("SENSITIVITY", "0.1"))),
    "lower-case-decay": block(params(param("decay", "900") + param("MATERIAL", "0.9"))),
    "duplicate-ids": block(params(param("DECAY", "300") + param("DECAY", "400"))),
    "out-of-range": block(params(param("DECAY", "5000") + param("MATERIAL", "-1") + param("SENSITIVITY", "0.33333"))),
    "words": block(params(param("DECAY", "long") + param("MATERIAL", "250") + param("SENSITIVITY", "1e-7"))),
    "foreign": block(params(param("MATERIAL", "0.9", ' note="a&amp;b &lt;c&gt; &quot;q&quot; ^`&#10;\u00e9"')
                            + '<EXTRA><DEEP k="v"/></EXTRA>' + param("DECAY", "900"), attributes=' owner="x"')),
    "nan": block(params(param("DECAY", "nan") + param("MATERIAL", "-NaN") + param("SENSITIVITY", " nan(1)"))),
    "inf": block(params(param("DECAY", "inf") + param("MATERIAL", "-Infinity") + param("SENSITIVITY", "1e999"))),
    "long-exponent": block(params(param("DECAY", "2e123456789012") + param("MATERIAL", "5E-0099999999999"))),
    "utf8-cut-short": block('<PARAMS><PARAM id="DECAY" value' + "PARAMS").replace(b"PARAMS\0", b"PARAMS" + b"\xc8" * 23 + b">\0"),
    "instruction-inside-root": block(params(param("DECAY", "900") + "<?note?> x" + param("MATERIAL", "0.9"))),
    "binary-value": block(params('<PARAM id="DECAY" base64:value="4.AAAAAA"/>', attributes=' base64:blob="3.tE5U"')),
    "binary-negative-size": block(params(standard, attributes=' base64:blob="-1.AAAA"')),
    "binary-huge-size": block(params(standard, attributes=' base64:blob="2000000000.AAAA"')),
    "unknown-entity": block(params(standard + "&<X>&#x41;")),
    "document-type": block('<!DOCTYPE PARAMS [ <!ENTITY d "<PARAM id=\'DECAY\' value=\'900\'/>"> ]><PARAMS>&d;</PARAMS>'),
    "nested": block(params("<X>" * 40 + "</X>" * 40 + standard)),
    "references": block(params(param("DECAY", "&#x39;00") + param("MATERIAL", "0.&#57;"))),
    # As a host stores it after automation: the float values widened, JUCE's record behind.
    "saved-after-automation": block(params(param("DECAY", "777.7000122070312") + param("MATERIAL", "0.3140999972820282")
                                           + param("SENSITIVITY", "0.8765000104904175"))) + record(False),
    # Either side of the reader's element limit (512, the root included).
    "elements-at-limit": block(params(standard + "<X/>" * (512 - 4))),
    "elements-over-limit": block(params(standard + "<X/>" * (513 - 4))),
    "deeply-nested": block(params("<X>" * 600 + "</X>" * 600 + standard)),
    "trailing-bytes": worked + b"\xff" * 64,
    # Overlong UTF-8 spellings of the characters the guards look for, and other ill-formed UTF-8.
    "overlong-amp-cut-short": b"VC2!\x01\x00\x00\x11<X>\xc0\xa6#x",
    **{f"overlong-amp-{n}": block(params(standard).encode()[:-len("</PARAMS>")] + overlong("&", n) + b"#x") for n in (2, 3, 4)},
    **{f"overlong-lt-{n}": with_bytes(params(standard), (overlong("<", n) + b"X/>") * 600) for n in (2, 3, 4)},
    **{f"overlong-question-{n}": with_bytes(params(standard), b"<" + overlong("?", n) + b"note?>x") for n in (2, 3, 4)},
    "surrogate": with_bytes(params(standard), b"\xed\xa0\x80"),
    "beyond-unicode": with_bytes(params(standard), b"\xf4\x90\x80\x80"),
    "multi-byte-characters": block(params(param("MATERIAL", "0.9", ' note="\u00e9\u20ac\U0001F600"') + param("DECAY", "900"))),
}

corpus.mkdir(exist_ok=True)
for name, data in seeds.items():
    (corpus / name).write_bytes(data)
