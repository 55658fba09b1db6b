#!/usr/bin/python3
"""The normaliser of the recordings (recording.py): turns the program's wire trace (QUILLON_TRACE)
and the emulated mouse's call log (QUILLON_EMU_LOG) into text that is the same on every run of
the same script, and changes nothing else.

What it takes out, and why that alone differs between runs:
- `t` of every line: the time of the call.
- reads that returned 0 (`op` `read`, `ret` 0): a read that timed out with nothing to read. How
  many of those fall between two calls depends on the time things take; a read that returned
  bytes, or failed, stays.
- the handshake's challenge: the program proves the mouse with four random bytes (drawn anew at
  every connection) that the mouse must echo. Only calls verified to be that exchange are
  masked, and only the bytes that derive from the challenge:
  - in the clear (family 560, or 553 without scrambling): bytes 1 ... 4 (the challenge) and 7
    (the checksum over it) of the 00H block and of its reply read back, as `xx`;
  - scrambled (553 with a secrecy code): every byte of the block after the report id is a
    function of the challenge, so all of them read `xx`; the line is masked only when the block
    unscrambles, with the secrecy code given, to a 00H block with a good checksum (and the reply
    to that block's challenge echoed); in the wire trace, which masks scrambled `data` itself and
    shows the block in `plain`, `plain` is masked as in the clear.
Every other member, and the order of the lines and members, stays as written; each line is
written back as compact JSON (no blanks) in its own member order.

Usage (for a trace or log of one's own): normalise.py trace|emu FILE [--code SECRECY_CODE]
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import checksum_ok, decipher  # noqa: E402

MASK = "xx"


def _mask_clear(hexdata, offset):
    """hexdata: report id and block ("00" + 16 hex digits) or the block alone (offset 0). Masks
    bytes 1 ... 4 and 7 of the block."""
    b = [hexdata[i:i + 2] for i in range(0, len(hexdata), 2)]
    for i in (1, 2, 3, 4, 7):
        if offset + i < len(b):
            b[offset + i] = MASK
    return "".join(b)


class Normaliser:
    """Feed it the lines of one file in order (kind "trace" or "emu"); line() returns the
    normalised text of a line, or None for a line left out."""

    def __init__(self, kind, code=None):
        self.kind = kind
        self.code = code
        self.challenge = {}    # per device (emu) / path (trace): the challenge of the last 00H

    def _plain(self, data):
        """The block of a report ("00" + 8 bytes) as the mouse reads it, or None."""
        try:
            raw = bytes.fromhex(data)
        except ValueError:
            return None
        if len(raw) != 9 or raw[0] != 0:
            return None
        block = list(raw[1:])
        if self.code:
            block = decipher(block, self.code)
        return block if checksum_ok(block) else None

    def _emu(self, call):
        op, dev = call.get("op"), call.get("dev")
        data = call.get("data")
        if op == "send_feature" and call.get("iface") == 0 and data:
            block = self._plain(data)
            self.challenge.pop(dev, None)
            if block is not None and block[0] == 0x00:
                self.challenge[dev] = block[1:5]
                call["data"] = data[:2] + MASK * 8 if self.code else _mask_clear(data, 1)
        elif op == "get_feature" and dev in self.challenge and data:
            block = self._plain(data)
            if block is not None and block[0] == 0x00 and block[1:5] == self.challenge[dev]:
                call["data"] = data[:2] + MASK * 8 if self.code else _mask_clear(data, 1)
        elif op in ("write", "send_feature"):
            self.challenge.pop(dev, None)
        return call

    def _trace(self, call):
        if call.get("cmd", "").endswith("_00H_GetSecrecyCode") and call.get("op") in ("send_feature", "get_feature"):
            if "plain" in call:
                call["plain"] = _mask_clear(call["plain"], 0)
            elif call.get("data") and not call["data"].startswith("00**"):
                call["data"] = _mask_clear(call["data"], 1)
        return call

    def line(self, text):
        if not text.strip():
            return None
        call = json.loads(text)
        call.pop("t", None)
        if call.get("op") == "read" and call.get("ret") == 0:
            return None
        call = self._emu(call) if self.kind == "emu" else self._trace(call)
        return json.dumps(call, separators=(",", ":"), ensure_ascii=False)


def normalise_lines(kind, lines, code=None):
    n = Normaliser(kind, code)
    return [out for out in (n.line(t) for t in lines) if out is not None]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["trace", "emu"])
    parser.add_argument("file")
    parser.add_argument("--code", help="the secrecy code of a scrambling mouse")
    args = parser.parse_args()
    with open(args.file, encoding="utf-8") as f:
        for out in normalise_lines(args.kind, f.read().splitlines(), args.code):
            print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
