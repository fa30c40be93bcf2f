// The library's exports live in the document code (yxocr_doc), linked whole.
