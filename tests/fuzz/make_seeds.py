#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target (tests/fuzz/corpus/<target>/).

The targets read their input through libFuzzer's FuzzedDataProvider, which takes bytes and
strings from the front of the input and numbers from its back; Input lays seeds out the
same way. Run it again after changing what a target reads.
"""
import os
import struct
import subprocess
import tempfile
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


class Input:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the target takes it

    def bytes(self, data):
        self.front += data
        return self

    def string(self, data):
        # A random-length string ends at a backslash followed by anything but a backslash.
        self.front += data.replace(b"\\", b"\\\\") + b"\\n"
        return self

    def integer(self, offset, size):
        # offset: the value minus the range's least; the first byte taken is the highest.
        self.back += offset.to_bytes(size, "big")
        return self

    def boolean(self, value):
        return self.integer(1 if value else 0, 1)

    def small(self, value):  # a range of at most 256 values starting at 0
        return self.integer(value, 1)

    def done(self):
        return bytes(self.front) + bytes(reversed(self.back))


def placement_bytes(show, left, top, right, bottom, flags=0, length=44):
    return struct.pack("<IIIiiiiiiii", length, flags, show, -1, -1, -1, -1, left, top, right, bottom)


def screen(seed, x, y, w, h):
    return (seed.integer(x + 32768, 2).integer(y + 32768, 2).integer(w, 2).integer(h, 2))


def placement():
    seeds = {}
    # Two screens side by side, the primary one with a panel at its top.
    for name, rect in {
        "on-primary": (100, 100, 900, 700),
        "off-every-screen": (4000, 200, 4700, 700),
        "across-both": (1500, 100, 2300, 600),
        "extreme": (-2**31, -2**31, 2**31 - 1, 2**31 - 1),
    }.items():
        s = Input().boolean(True).bytes(placement_bytes(3 if name == "extreme" else 1, *rect))
        s.small(2)
        screen(s, 0, 30, 1920, 1050)
        screen(s, 1920, 0, 1280, 1024)
        s.small(0)
        seeds[name] = s.done()
    # A primary screen without a work area beside one with: a placement off both was kept
    # where nothing shows it.
    s = Input().boolean(True).bytes(placement_bytes(1, 4000, 200, 4700, 700))
    s.small(2)
    screen(s, 0, 0, 0, 0)
    screen(s, 1920, 0, 1280, 1024)
    seeds["primary-without-area"] = s.small(0).done()
    s = Input().boolean(False).small(40).bytes(placement_bytes(1, 0, 0, 10, 10)[:40])
    seeds["short"] = s.small(0).small(0).done()
    return seeds


def uri():
    return {
        "bus-plain": Input().small(0).bytes(b"file:///home/user/Videos/clip.mp4").done(),
        "bus-escaped": Input().small(0).bytes(b"file://localhost/v/caf%C3%A9%20%FF.mp4").done(),
        "bus-host": Input().small(0).bytes(b"file://other/v/a.mp4").done(),
        "utf16": Input().small(1).bytes("file:///v/\udc80.mp4".encode("utf-16-le", "surrogatepass")).done(),
        "args-plain": Input().small(2).bytes(b"/v/a b.mp4").done(),
        "args-split": Input().small(2).bytes(b"--\0-x\0caf\xe9.mp4").done(),
        "args-help": Input().small(2).bytes(b"--help\0more").done(),
        # U+FEFF in a name came back dropped, naming another file.
        "args-byte-order-mark": Input().small(2).bytes(b"\xf6\xef\xbb\xbf\0\xed\xb5\xbf").done(),
        "path-bytes": Input().small(3).bytes(b"v/caf\xe9 100%?#\xed\xb2\x80/\xf0\x9f\x8e\xac.mp4").done(),
    }


PROBE, NEWFILE = 0x8000 + 503, 0x8000 + 504


def request(message, wants):
    return b"CRVL" + struct.pack("<II", message, wants)


def channel():
    path = "/v/clip.mp4".encode("utf-16-le")
    seeds = {}

    def stream(name, pieces, stores=None, closes=True):
        s = Input().boolean(stores is not None)
        if stores is not None:
            kind, data = stores
            s.small(kind).integer(len(data), 2).bytes(data)
        s.boolean(closes)
        for piece in pieces:
            s.string(piece)
        seeds[name] = s.done()

    stream("probe", [request(PROBE, 1)])
    stream("newfile", [request(NEWFILE, 0)], stores=(0, path))
    stream("newfile-sent", [request(NEWFILE, 1)], stores=(0, path + b"\0\0junk"))
    stream("pieces", [b"CR", b"VL\xf7\x81", b"\0\0\1\0\0\0"], closes=False)
    stream("close-message", [request(0x0010, 1)])
    stream("wrong-mark", [b"CRVX" + struct.pack("<II", PROBE, 1)])
    stream("oversized", [request(PROBE, 1) + b"\xff" * 300])
    stream("partial", [b"CRVL\xf7"], closes=False)
    # A path starting with U+FFFE came back byte-swapped.
    stream("swapped-mark-path", [request(NEWFILE, 0)],
           stores=(0, "\ufffe/a.mp4".encode("utf-16-le", "surrogatepass")))
    return seeds


def folder():
    s = Input()
    for name in [b"a.mp4", b"B.MP4", b"c.txt", b".hidden.mp4", b"caf\xe9.mp4", b"x.mp4.part"]:
        s.small(0).string(name)
    s.small(2).string(b"dir.mp4")
    s.small(3).string(b"fifo.mp4")
    s.small(0).string(b"with/slash.mp4")
    return {"mixed": s.done(), "one": Input().small(0).string(b"clip.mp4").done()}


def registry():
    def name(s, pick, typed=b""):  # one of the target's names, or (pick 5) the typed-in one
        return s.string(typed).small(pick)

    def text(s, pick, typed=b""):
        return name(s.small(4), pick, typed)

    def small_integer(s, value):  # -1 to 5
        return s.small(1).small(value + 1)

    def integer64(s, value):
        return s.small(2).integer(value + 2**63, 8)

    def blob(s, data):
        return s.small(5).string(data)

    def zeroblob(s, size):
        return s.small(6).integer(size, 3)

    def value_row(s):
        return s.boolean(False)

    def store(altered=None, id_choice=0, other_id=None):
        s = Input().boolean(False).boolean(altered is not None)
        if altered is not None:
            s.small(altered)
        s.small(id_choice)
        if other_id is not None:
            s.integer(other_id + 2**31, 4)
        return s

    seeds = {}
    seeds["text-file"] = Input().boolean(True).string(b"not a database at all").done()
    seeds["empty-file"] = Input().boolean(True).string(b"").done()
    seeds["sqlite-header"] = Input().boolean(True).string(
        b"SQLite format 3\0" + b"\x10\0\1\1" + b"\0" * 80).done()
    # The store release 1.0.0 wrote, for its bytes to be changed.
    with open(os.path.join(HERE, "..", "fixtures", "store-1.0.0.db"), "rb") as f:
        seeds["release-1.0.0"] = Input().boolean(True).string(f.read()).done()

    # Our store with rows the registry never writes beside one it could have: a type beyond
    # 32 bits, a text where bytes belong, a key's name missing, data larger than any reader
    # takes. Asked for the first.
    s = store().small(4)
    value_row(s)
    text(text(text(s, 1), 4), 4)
    integer64(s, 2**32 + 3)
    blob(s, b"abcd")
    value_row(s)
    text(text(text(s, 1), 5, b"odd"), 5, b"Odd")
    small_integer(s, 4)
    blob(s, b"\x07\0\0\0")
    value_row(s)
    text(text(text(s, 1), 0), 0)
    small_integer(s, 1)
    text(s, 4)
    s.boolean(True)
    integer64(s, 5)
    s.small(0)
    name(name(s, 1), 4)
    seeds["ours-odd-rows"] = s.done()
    s = store().small(1)
    value_row(s)
    text(text(text(s, 5, b"software\\ostrela\\corvilo"), 5, b"main_wp"), 5, b"MAIN_WP")
    small_integer(s, 3)
    zeroblob(s, 300000)
    seeds["ours-large-value"] = name(name(s, 1), 5, b"main_wp").done()
    seeds["ours-without-id"] = name(name(store(id_choice=1).small(0), 0), 3).done()
    seeds["another-shape"] = name(name(store(altered=0).small(0), 4), 4).done()
    seeds["another-program"] = name(name(store(id_choice=2, other_id=7).small(0), 4), 2).done()
    return seeds


def streamfacts():
    # Tiny mp4 and QuickTime files made by ffmpeg: tags in the sample entry and the stream,
    # wide samples, and two video tracks of which the second is the one to play.
    ff = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"]
    x264 = ["-c:v", "libx264", "-preset", "ultrafast"]
    made = {
        "h264-tagged": ["-f", "lavfi", "-i", "smptebars=s=32x32:r=25:d=0.08", *x264,
                        "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
                        "-color_trc", "bt709", "-color_range", "pc", "-f", "mp4"],
        "hevc-tagged": ["-f", "lavfi", "-i", "smptebars=s=32x32:r=25:d=0.08", "-c:v", "libx265",
                        "-preset", "ultrafast", "-x265-params", "log-level=error",
                        "-pix_fmt", "yuv420p", "-colorspace", "bt2020nc",
                        "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-f", "mp4"],
        "wide-samples": ["-f", "lavfi", "-i", "color=red:s=48x32:r=25:d=0.08",
                         "-vf", "setsar=64/45", *x264, "-f", "mp4"],
        "two-tracks": ["-f", "lavfi", "-i", "color=red:s=32x32:r=25:d=0.08", "-f", "lavfi",
                       "-i", "color=blue:s=16x16:r=25:d=0.08", "-map", "0", "-map", "1", *x264,
                       "-disposition:v:0", "0", "-disposition:v:1", "default", "-f", "mov"],
    }
    seeds = {}
    with tempfile.TemporaryDirectory() as tmp:
        names = os.path.join(tmp, "chapters.txt")
        with open(names, "w") as f:
            f.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=40\ntitle=One\n"
                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=40\nEND=80\ntitle=Two\n")
        # A subtitle track, then the track of the chapters' names (QuickTime keeps them so).
        subtitle = os.path.join(tmp, "subtitle.srt")
        with open(subtitle, "w") as f:
            f.write("1\n00:00:00,000 --> 00:00:00,080\nHi\n")
        made["chapter-track"] = ["-f", "lavfi", "-i", "color=red:s=16x16:r=25:d=0.08",
                                 "-i", subtitle, "-f", "ffmetadata", "-i", names,
                                 "-map", "0", "-map", "1", "-map_chapters", "2", *x264,
                                 "-c:s", "mov_text", "-f", "mov"]
        for name, args in made.items():
            out = os.path.join(tmp, name)
            subprocess.run(ff + args + [out], check=True)
            with open(out, "rb") as f:
                seeds[name] = f.read()
    return seeds


def main():
    makers = {"placement": placement, "uri": uri, "channel": channel, "folder": folder,
              "registry": registry, "streamfacts": streamfacts}
    for target, make in makers.items():
        folder_path = os.path.join(HERE, "corpus", target)
        os.makedirs(folder_path, exist_ok=True)
        for name, data in make().items():
            with open(os.path.join(folder_path, name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
