#!/usr/bin/env python3
"""Writes samples/allotment_word.docx: the allotment meeting as a transcription service exports
it to Word, speaker headings with times above the paragraphs. Run from the source folder."""

import zipfile
from xml.sax.saxutils import escape

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"

# Each paragraph is a list of runs; a run is text, "\t" (w:tab) or "\n" (w:br).
PARAGRAPHS = [
    ["Allotment committee, April meeting (invented for the Pelmora samples)"],
    ["Maya", "\t", "0:00"],
    ["Good evening, everyone. Shall we start", "\n", "with the water tanks?"],
    ["Tomás (0:04)"],
    ["Yes. The tank by the shed leaks again, I think the tap is cracked."],
    ["We lost about half of it last week."],
    ["Jun (0:11): I can bring a new tap on Saturday [laughs] if someone holds the ladder."],
    ["Maya  0:14"],
    ["Thank you, Jun. Let's write that down."],
]


def run(piece):
    if piece == "\t":
        return "<w:r><w:tab/></w:r>"
    if piece == "\n":
        return "<w:r><w:br/></w:r>"
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % escape(piece)


def document_xml():
    body = "".join("<w:p>%s</w:p>" % "".join(run(p) for p in para) for para in PARAGRAPHS)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:document xmlns:w="%s"><w:body>%s<w:sectPr/></w:body></w:document>\n' % (W, body))


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>
"""

RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>
"""


def main():
    # A fixed date keeps the file the same from one run to the next.
    with zipfile.ZipFile("samples/allotment_word.docx", "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS),
                           ("word/document.xml", document_xml())):
            info = zipfile.ZipInfo(name, date_time=(2026, 4, 14, 19, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


if __name__ == "__main__":
    main()
