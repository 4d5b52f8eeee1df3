# cmake -DFILE=PATH -P write_sha256.cmake writes PATH.sha256: the file's
# SHA-256 alone, as Pd's externals installer reads it beside an archive.
file(SHA256 "${FILE}" hash)
file(WRITE "${FILE}.sha256" "${hash}\n")
