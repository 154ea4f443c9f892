#!/usr/bin/env python3
"""Writes the sound fuzzer's seeds: small sound files of the kinds the game plays (WAVE in several
codings, Ogg Vorbis, MP3) and of kinds it refuses (VOC, MPEG layer II, MP3 in free format),
written here from their formats. Usage: python3 fuzz/platform/make_seeds.py [DIR] (default:
seeds/sound next to this script).

The Ogg Vorbis files hold silence: the three Vorbis headers (identification, comment, setup) and
audio packets of one byte each, which leave every floor unused. Their setups carry more than the
decoder needs for silence (a second codebook with a lookup table, a floor with a partition, two
modes of short and long blocks), so that the length check's reading of the setup header has
something to read. The MP3 files hold frames with empty side information: silence.
"""
import os
import struct
import sys


class Bits:
    """Vorbis packs its fields least significant bit first."""

    def __init__(self):
        self.out = bytearray()
        self.used = 8

    def put(self, value, count):
        for i in range(count):
            if self.used == 8:
                self.out.append(0)
                self.used = 0
            self.out[-1] |= ((value >> i) & 1) << self.used
            self.used += 1


def ogg_crc(data):
    crc = 0
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_page(packets, granule, sequence, flags, serial=7):
    lacing = bytearray()
    for p in packets:
        n = len(p)
        while n >= 255:
            lacing.append(255)
            n -= 255
        lacing.append(n)
    page = bytearray(b"OggS" + bytes([0, flags]) + struct.pack("<qII", granule, serial, sequence) + b"\0\0\0\0" +
                     bytes([len(lacing)]) + bytes(lacing) + b"".join(packets))
    page[22:26] = struct.pack("<I", ogg_crc(page))
    return bytes(page)


def vorbis_setup(rich):
    b = Bits()
    b.put(1 if rich else 0, 8)  # codebooks - 1
    # Codebook 0: one dimension, two entries of one bit, no lookup.
    b.put(0x564342, 24); b.put(1, 16); b.put(2, 24); b.put(0, 1); b.put(0, 1); b.put(0, 5); b.put(0, 5); b.put(0, 4)
    if rich:
        # Codebook 1: two dimensions, four entries of two bits given in one run, a lookup table of
        # type 1 (2 values of 3 bits, as 2^2 <= 4).
        b.put(0x564342, 24); b.put(2, 16); b.put(4, 24); b.put(1, 1); b.put(1, 5); b.put(4, 3)
        b.put(1, 4); b.put(0x60000000, 32); b.put(0x60000000, 32); b.put(2, 4); b.put(0, 1); b.put(1, 3); b.put(2, 3)
    b.put(0, 6); b.put(0, 16)  # one time-domain placeholder
    b.put(0, 6); b.put(1, 16)  # one floor of type 1
    if rich:
        # One partition of class 0 (dimension 1, no subclasses, its one book unused), X = 100.
        b.put(1, 5); b.put(0, 4); b.put(0, 3); b.put(0, 2); b.put(0, 8); b.put(0, 2); b.put(8, 4); b.put(100, 8)
    else:
        b.put(0, 5); b.put(0, 2); b.put(8, 4)
    b.put(0, 6); b.put(0, 16)  # one residue of type 0
    b.put(0, 24); b.put(32, 24); b.put(31, 24); b.put(0, 6); b.put(0, 8); b.put(0, 3); b.put(0, 1)
    b.put(0, 6); b.put(0, 16); b.put(0, 1); b.put(0, 1); b.put(0, 2); b.put(0, 24)  # one mapping
    if rich:
        b.put(1, 6)  # two modes: short blocks, then long ones
        b.put(0, 1); b.put(0, 16); b.put(0, 16); b.put(0, 8)
        b.put(1, 1); b.put(0, 16); b.put(0, 16); b.put(0, 8)
    else:
        b.put(0, 6); b.put(1, 1); b.put(0, 16); b.put(0, 16); b.put(0, 8)
    b.put(1, 1)  # framing
    return b"\x05vorbis" + bytes(b.out)


def ogg_vorbis(seconds, rate, channels, rich=False, claimed=None):
    """Silence; rich setups alternate short (256) and long (2048) blocks, plain ones use 8192."""
    e0, e1 = (8, 11) if rich else (8, 13)
    ident = b"\x01vorbis" + struct.pack("<IBIiii", 0, channels, rate, 0, 0, 0) + bytes([e0 | (e1 << 4), 1])
    comment = b"\x03vorbis" + struct.pack("<I", 4) + b"seed" + struct.pack("<I", 0) + b"\x01"
    out = ogg_page([ident], 0, 0, 2) + ogg_page([comment, vorbis_setup(rich)], 0, 1, 0)
    total = int(seconds * rate)
    packets, samples, previous = [], [], None
    done = 0
    while done < total:
        long_block = not rich or len(packets) % 3 != 1
        size = (1 << e1) if long_block else (1 << e0)
        # Packet type 0; with two modes, the mode bit follows.
        packets.append(bytes([(1 << 1) if rich and long_block else 0]))
        if previous is not None:
            done += previous // 4 + size // 4
        previous = size
        samples.append(done)
    sequence = 2
    for start in range(0, len(packets), 40):
        chunk = packets[start:start + 40]
        last = start + 40 >= len(packets)
        granule = min(samples[start + len(chunk) - 1], total)
        if claimed is not None:
            granule = min(granule, int(claimed * rate))
        out += ogg_page(chunk, granule, sequence, 4 if last else 0)
        sequence += 1
    return out


def wave(tag, channels, rate, bits, data, block_align=None, extra=b""):
    block_align = block_align or channels * max(1, bits // 8)
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block_align, block_align, bits) + extra
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def tone(count, bits, channels=1):
    out = bytearray()
    for i in range(count * channels):
        v = ((i * 37) % 200) - 100
        if bits == 8:
            out.append(128 + v)
        elif bits == 16:
            out += struct.pack("<h", v * 200)
        elif bits == 24:
            out += struct.pack("<i", v * 50000)[:3]
        else:
            out += struct.pack("<f", v / 100.0)
    return bytes(out)


def id3(text):
    frame = b"TIT2" + struct.pack(">I", len(text) + 1) + b"\0\0\0" + text
    size = len(frame)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x03\x00\x00" + syncsafe + frame


def mp3_frames(header, size, count):
    return (header + bytes(size - 4)) * count


def seeds():
    out = {}
    out["pcm16.wav"] = wave(1, 1, 22050, 16, tone(1100, 16))
    out["pcm8stereo.wav"] = wave(1, 2, 11025, 8, tone(600, 8, 2))
    out["pcm24.wav"] = wave(1, 1, 8000, 24, tone(400, 24))
    out["float.wav"] = wave(3, 1, 16000, 32, tone(300, 32))
    # IMA ADPCM: blocks of 256 bytes, 505 samples each; the block header is the first sample and
    # the step index.
    ima = bytearray()
    for block in range(2):
        ima += struct.pack("<hBB", 0, 0, 0) + bytes((i * 7 + block) & 0xFF for i in range(252))
    out["ima.wav"] = wave(0x11, 1, 22050, 4, bytes(ima), 256, struct.pack("<HH", 2, 505))
    # The extensible format naming PCM in its sub-format.
    guid = struct.pack("<H", 1) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
    out["extensible.wav"] = wave(0xFFFE, 2, 22050, 16, tone(300, 16, 2), 4, struct.pack("<HHI", 22, 16, 3) + guid)
    out["silence.ogg"] = ogg_vorbis(0.5, 8000, 1)
    out["modes.ogg"] = ogg_vorbis(0.4, 22050, 2, rich=True)
    out["understated.ogg"] = ogg_vorbis(2.0, 8000, 1, claimed=0.1)
    # MP3: MPEG 2.5 layer III at 8 kHz, 8 kbit/s, mono (72-byte frames) behind an ID3v2 tag, and
    # MPEG-1 layer III at 44.1 kHz, 128 kbit/s (417 bytes); free format at 32 kHz (200 bytes),
    # which the game refuses.
    out["tagged.mp3"] = id3(b"seed") + mp3_frames(b"\xff\xe3\x18\xc4", 72, 12)
    out["mpeg1.mp3"] = mp3_frames(b"\xff\xfb\x90\xc4", 417, 6)
    out["free.mp3"] = mp3_frames(b"\xff\xfb\x08\xc4", 200, 6)
    # Kinds the game refuses.
    voc = bytes([128]) * 400
    out["sound.voc"] = (b"Creative Voice File\x1a" + struct.pack("<HHH", 26, 0x010A, 0x1129) + b"\x01" +
                        struct.pack("<I", len(voc) + 2)[:3] + bytes([256 - 1000000 // 8000, 0]) + voc + b"\0")
    out["layer2.mp2"] = mp3_frames(b"\xff\xfd\x44\xc4", 192, 4)
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "sound")
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(seeds().items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
