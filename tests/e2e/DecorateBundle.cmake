# Writes a copy of a PEM bundle as bundles often come in the wild: a comment line with
# UTF-8 text (bytes 0x80 and above) before every certificate, and CRLF line ends.
#   cmake -DINPUT=<bundle.crt> -DOUTPUT=<copy.crt> -P DecorateBundle.cmake
file(READ "${INPUT}" pem)
string(REPLACE "-----BEGIN CERTIFICATE-----"
       "# Autorité de certification éphémère — Zertifizierungsstelle für Prüfungen ✓\n-----BEGIN CERTIFICATE-----"
       pem "${pem}")
string(REPLACE "\n" "\r\n" pem "${pem}")
file(WRITE "${OUTPUT}" "${pem}")
