#!/usr/bin/python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/ from the shared test material
(FIXTURES, default ../shared/fixtures beside the checkout) and hand-written samples modelled on
the tests' own. Run it again only to change the seeds; the output is committed."""
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.environ.get("FIXTURES", os.path.join(HERE, "..", "..", "..", "shared", "fixtures"))
OUT = os.path.join(HERE, "corpus")
LIMIT = 4096  # seeds stay small: the fuzzer mutates them thousands of times a second


def write(target, name, data):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def fixture(*parts):
    with open(os.path.join(FIXTURES, *parts), "rb") as f:
        return f.read()


def first_elements(raw, count):
    """The first `count` elements of a JSON list answer, bytes as sent (escapes kept)."""
    text = raw.decode("utf-8")
    decoder = json.JSONDecoder()
    pos = text.index("[") + 1
    pieces = []
    while len(pieces) < count:
        while text[pos] in " \r\n\t,":
            pos += 1
        if text[pos] == "]":
            break
        _, end = decoder.raw_decode(text, pos)
        pieces.append(text[pos:end])
        pos = end
    out = "[" + ",".join(pieces) + "]"
    while len(out.encode()) > LIMIT and len(pieces) > 1:
        pieces.pop()
        out = "[" + ",".join(pieces) + "]"
    return out.encode("utf-8")


def xml_excerpt(raw):
    """The head of a guide up to a programme's end tag within LIMIT bytes, closed again."""
    if len(raw) <= LIMIT:
        return raw
    head = raw[:LIMIT]
    cut = head.rfind(b"</programme>")
    if cut < 0:
        cut = head.rfind(b"</channel>")
        end = b"</channel>"
    else:
        end = b"</programme>"
    return head[: cut + len(end)] + b"\n</tv>\n"


# ---- player_api answers: the catalogue lists, the account, series info, short guide
panels = "xtream/real-panels-2018"
for provider in ("eternal", "hellraiser", "iris", "tnt"):
    for answer in ("auth", "get_live_categories", "get_live_streams", "get_vod_categories",
                   "get_vod_streams", "get_series_categories", "get_series"):
        raw = fixture(panels, provider, answer + ".json")
        data = raw if answer == "auth" or len(raw) <= LIMIT else first_elements(raw, 6)
        write("fuzz_catalog_lists", f"{provider}-{answer}.json", data)
mocks = "xtream/library-mocks"
for name in ("categories", "channels", "channels-page1", "movies", "shows", "profile",
             "server-info"):
    write("fuzz_catalog_lists", f"mocks-{name}.json", fixture(mocks, name + ".json"))
write("fuzz_catalog_lists", "wrapped.json",
      '{"streams":[{"stream_id":"7","name":"Uno","tv_archive":"1","tv_archive_duration":"3",'
      '"epg_channel_id":null,"catchup":" "}],"movies":[{"id":9,"title":"T","rating":6.4}],'
      '"series":[{"series_id":1e400,"year":2020}],"categories":[{"category_id":5}]}')
write("fuzz_catalog_lists", "out-of-range.json",
      '[{"stream_id":123456789012345678901234567890,"name":"\\ud800 lone","num":-1e999}]')
write("fuzz_catalog_lists", "html-page.json",
      "<html><body>login?username=u&password=Pa+ss%2Fw%25rd%267 Pa ss/w%rd&7</body></html>")

for name in ("show", "movie"):
    write("fuzz_series_info", f"mocks-{name}.json", fixture(mocks, name + ".json"))
for i, text in enumerate([
    '{"episodes":{"2":[{"id":"5","episode_num":1}],"1":[{"id":"3","episode_num":"2"}]},'
    '"info":{"plot":"VW5hIHN0b3JpYQ=="}}',
    '{"episodes":[[{"id":"10","season":"5","episode_num":1}],[{"id":"11"}]]}',
    '{"episodes":[{"id":"1","episode_num":2},{"id":"2","episode_num":1}]}',
    '{"episodes":{"1":[3,"x",null,{"id":"1"}],"2":"none","3":{"id":"7"}}}',
    '{"episodes":{"0x10":[{"id":"-4"},{"id":"abc"}]},"info":[]}',
    '{"info":{"plot":null,"description_raw":"RGVzY3JpemlvbmU="},"movie_data":{"plot":"M"}}',
    "[]",
]):
    write("fuzz_series_info", f"shape-{i}.json", text)

write("fuzz_short_epg", "mocks-short-epg.json", fixture(mocks, "short-epg.json"))
full_epg = json.loads(fixture(mocks, "full-epg.json"))
write("fuzz_short_epg", "mocks-full-epg.json", fixture(mocks, "full-epg.json")[:LIMIT]
      if len(fixture(mocks, "full-epg.json")) <= LIMIT else json.dumps(full_epg)[:LIMIT])
for i, text in enumerate([
    '{"epg_listings":[{"title":"TmV3cw==","start":"2024-05-01 20:00:00","end":"2024-05-01 21:00:00"}]}',
    '{"epg_listings":[{"title":"x y","start_timestamp":1714593600,"stop_timestamp":"1714597200"}]}',
    '{"epg":[{"title":"a","start":"2024-05-01T18:00:00Z","end":"1714597200000"}]}',
    '{"programmes":[{"title":"a","start":"99999999999999999"}]}',
    '{"epg_listings":null,"epg_list":[{"title_raw":"Raw","start":"-0x7fffffff"}]}',
    '{"epg_listings":[{"title":"   "},3,{"title":"a b","stop":"2026-03-29 02:30:00"}]}',
]):
    write("fuzz_short_epg", f"shape-{i}.json", text)

# ---- XMLTV: one control byte, then the document
guides = [
    ("xmltv/library-samples", n) for n in
    ("example.xml", "channel-only.xml", "comments.xml", "broken.xml", "invalid.xml")
] + [("xmltv/nz-freeview-2021", "basic.xml"), ("xmltv/nz-freeview-2021", "large.xml")] + [
    ("xmltv/iptv-org", n) for n in sorted(os.listdir(os.path.join(FIXTURES, "xmltv/iptv-org")))
    if n.endswith(".xml")
]
for index, (folder, name) in enumerate(guides):
    control = bytes([(index * 0x25) & 0xFF])
    write("fuzz_xmltv_load", f"{folder.split('/')[1]}-{name}", control + xml_excerpt(fixture(folder, name)))
write("fuzz_xmltv_load", "late-channels.xml", b"\x31" + b"""<?xml version="1.0"?>
<tv><programme channel="b.it" start="20210615190000 +0000" stop="20210615210000 +0000">
<title>Sera</title><desc>Testo</desc></programme>
<channel id="b.it"><display-name>Bi</display-name></channel>
<channel id="a.it"><display-name>Bi</display-name></channel></tv>""")
write("fuzz_xmltv_load", "stray-byte.xml", b"\x00" + b"""<tv><channel id="x"><display-name>Caf\xe9</display-name></channel>
<programme channel="x" start="20210615193000" stop="20210615203000"><title>T\xe8</title></programme></tv>""")
write("fuzz_xmltv_load", "entities.xml", b"\x02" + b"""<?xml version="1.0"?>
<!DOCTYPE tv [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>
<tv><channel id="1"><display-name>&b;</display-name></channel>
<programme channel="1" start="20210615193000 +0200" stop="20210615213000 +0200"><title>&b;&amp;</title></programme></tv>""")
write("fuzz_xmltv_load", "utf16.xml", b"\x00" + '<?xml version="1.0" encoding="UTF-16"?><tv><channel id="z"/></tv>'.encode("utf-16"))

# ---- dates
for i, text in enumerate([
    "20210615200000 +0000", "20210615200000", "20210615200000 -0600", "20210615200000\u00a0+0130",
    "  20260329023000 +0100  ", "20261025023000", "99991231235959 -9999", "2024-05-01 20:00:00",
    "2024-05-01T18:00:00Z", "2024-05-01T18:00:00.123456+02:00", "20240501T1800", "+012345-01-01",
    "-0001-12-31T23:59:59,5 -01", "1714593600", "1714593600000", "-8640000000000", "0x7fffffff",
    "2026-03-29 02:30:00", "2021", "",
]):
    write("fuzz_guide_time", f"date-{i}.txt", text)

# ---- Base64 texts
for i, text in enumerate([
    "ZmFrZSBwcm9ncmFtbWU=", "VW5hIHN0b3JpYQ==", "TmV3cw==", "RGVzY3JpemlvbmU=", "Q2Fmw6k-X18_",
    "77u/VGl0b2xv", "plain title", "abcd", "ab==", "////", "  ", "Telegiornale \u00e8 qui",
]):
    write("fuzz_base64", f"text-{i}.txt", text)

# ---- catalogue cache texts
own = ('{"savedAt":"2026-03-01T20:10:00.123000","version":3,'
       '"liveCategories":[{"category_id":"1","category_name":"Notizie"}],'
       '"movieCategories":[{"category_id":"2","category_name":"Film"}],'
       '"seriesCategories":[],'
       '"liveChannels":[{"stream_id":5,"name":"Rai 1 HD","stream_icon":"","category_id":"1",'
       '"epg_channel_id":"rai1.it","catchup":"xtream","tv_archive":1,"tv_archive_duration":7}],'
       '"movies":[{"stream_id":1,"name":"A \\"B\\" \\u00e8","stream_icon":"http:\\/\\/x\\/p.jpg",'
       '"container_extension":"mkv","rating":"6.4","category_id":"2"}],'
       '"series":[{"series_id":2,"name":"S","cover":"","rating":"","category_id":"","year":"2020"}]}')
write("fuzz_catalog_cache", "own-form.json", own)
write("fuzz_catalog_cache", "other-writer.json",
      '{"version":3,"savedAt":"2026-03-01T19:15:30Z","movies":[{"id":"1","title":"A"}],'
      '"liveChannels":[{"stream_id":"3","tv_archive":"1"}],"extra":{"x":[1,2]}}')
write("fuzz_catalog_cache", "stale.json",
      '{"savedAt":"2026-02-28T20:15:30.122","version":3,"series":[{"series_id":2}]}')
write("fuzz_catalog_cache", "version-text.json",
      '{"savedAt":"2026-03-01T20:15:30","version":"3","movies":[{"stream_id":1}]}')
write("fuzz_catalog_cache", "duplicate-key.json",
      '{"savedAt":"2026-03-01T20:15:30","version":3,"movies":[{"stream_id":1,"stream_id":2}],'
      '"movies":[]}')

# ---- method codec messages
def value(v):
    if v is None:
        return b"\x00"
    if v is True:
        return b"\x01"
    if v is False:
        return b"\x02"
    if isinstance(v, int):
        return (b"\x03" + struct.pack("<i", v)) if -2**31 <= v < 2**31 else b"\x04" + struct.pack("<q", v)
    if isinstance(v, float):
        return ("double", v)
    if isinstance(v, str):
        b = v.encode()
        return b"\x07" + size(len(b)) + b
    if isinstance(v, list):
        return [b"\x0c" + size(len(v))] + [value(x) for x in v]
    if isinstance(v, dict):
        out = [b"\x0d" + size(len(v))]
        for k, x in v.items():
            out += [value(k), value(x)]
        return out
    raise TypeError(v)


def size(n):
    if n < 254:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfe" + struct.pack("<H", n)
    return b"\xff" + struct.pack("<I", n)


def encode(*values, prefix=b""):
    out = bytearray(prefix)

    def put(piece):
        if isinstance(piece, bytes):
            out.extend(piece)
        elif isinstance(piece, tuple):
            out.append(6)
            while len(out) % 8:
                out.append(0)
            out.extend(struct.pack("<d", piece[1]))
        else:
            for p in piece:
                put(p)

    for v in values:
        put(value(v))
    return bytes(out)


write("fuzz_method_codec", "call-map.bin",
      encode("setProfile", {"id": "1", "title": "Lista", "port": 8080, "ratio": 1.5, "tags": ["a", None]}))
write("fuzz_method_codec", "call-big-int.bin", encode("seek", [2**40, -1, 0.25, True, False]))
write("fuzz_method_codec", "call-long-text.bin", encode("log", "x" * 300))
write("fuzz_method_codec", "envelope-ok.bin", encode({"a": [1.0, "b"]}, prefix=b"\x00"))
write("fuzz_method_codec", "envelope-error.bin",
      encode("ERR", "Messaggio \u00e8", {"code": 7}, prefix=b"\x01"))
write("fuzz_method_codec", "nested.bin", encode("n", [[[[["deep"]]]]]))
# Past the reader's nesting limit of 256.
write("fuzz_method_codec", "nested-300.bin", b"\x07\x01n" + b"\x0c\x01" * 300 + b"\x00")
write("fuzz_method_codec", "bad-size.bin", b"\x07\xff\xff\xff\xff\x7f")
print("seeds written to", OUT, file=sys.stderr)
