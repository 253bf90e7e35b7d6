#!/usr/bin/env bash
# Draws the example product photos (ImageMagick, Debian's `imagemagick`) and writes lista.json
# with the small ones embedded as data URLs. Nothing is downloaded; re-run to rebuild both.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
im=/usr/bin/convert
black=/usr/share/fonts/truetype/lato/Lato-Black.ttf
semi=/usr/share/fonts/truetype/lato/Lato-Semibold.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$here/fotos"

# photo(out, width, height, top colour, bottom colour, draw commands...)
photo() {
    local out=$1 w=$2 h=$3 c1=$4 c2=$5
    shift 5
    "$im" -size "${w}x${h}" "gradient:${c1}-${c2}" "$@" -strip -define png:exclude-chunks=date,time "$out"
}

# Coffee: a brown pack with a label (file, 600x450: shown at half size).
photo "$here/fotos/cafe.png" 600 450 '#f6e7d2' '#d9b48f' \
    -fill '#00000022' -draw 'ellipse 300,410 170,22 0,360' \
    -fill '#5b3a23' -draw 'roundrectangle 170,60 430,400 18,18' \
    -fill '#7a4f31' -draw 'rectangle 170,60 430,110' \
    -fill '#f3e3c8' -draw 'roundrectangle 200,170 400,300 10,10' \
    -font "$black" -pointsize 54 -fill '#5b3a23' -gravity center -annotate +0+5 'CAFÉ' \
    -font "$semi" -pointsize 22 -fill '#f3e3c8' -annotate +0+135 'torrado e moído 500g'

# Milk: a carton with a blue band (file, 420x560: taller than the box, scaled by 3).
photo "$here/fotos/leite.png" 420 560 '#e8f1fb' '#b9d3ee' \
    -fill '#00000022' -draw 'ellipse 210,520 140,18 0,360' \
    -fill '#fdfdfd' -draw 'polygon 90,150 210,60 330,150 330,510 90,510' \
    -fill '#e3e3e3' -draw 'polygon 210,60 330,150 210,150' \
    -fill '#1d5fa8' -draw 'rectangle 90,250 330,380' \
    -font "$black" -pointsize 56 -fill white -gravity center -annotate +0+35 'LEITE' \
    -font "$semi" -pointsize 22 -fill '#1d5fa8' -annotate +0+190 'integral 1 litro'

# Bread: a loaf (file, 500x300).
photo "$here/fotos/pao.png" 500 300 '#fff6e5' '#f0d9ae' \
    -fill '#c98a43' -draw 'roundrectangle 80,80 420,250 60,60' \
    -fill '#e2a964' -draw 'roundrectangle 95,70 405,150 60,50' \
    -stroke '#a96b2c' -strokewidth 5 -draw 'line 170,95 200,135' -draw 'line 240,92 270,132' \
    -draw 'line 310,95 340,135' -stroke none \
    -font "$black" -pointsize 34 -fill '#6b3d14' -gravity south -annotate +0+10 'PÃO DE FORMA'

# Pasta: a yellow pack, small enough to embed (160x120).
photo "$tmp/spaghetti.png" 160 120 '#fff4c2' '#ffd75e' \
    -fill '#1f4e9c' -draw 'roundrectangle 30,14 130,106 8,8' \
    -fill '#ffd75e' -draw 'rectangle 44,40 116,80' \
    -stroke '#c7941f' -strokewidth 2 -draw 'line 50,46 110,46' -draw 'line 50,56 110,56' \
    -draw 'line 50,66 110,66' -draw 'line 50,74 110,74' -stroke none \
    -font "$black" -pointsize 13 -fill white -gravity north -annotate +0+20 'ESPAGUETE'

# Soda: a red bottle, embedded too (120x160).
photo "$tmp/soda.png" 120 160 '#ffe1dc' '#ff9b8b' \
    -fill '#b5121b' -draw 'roundrectangle 38,40 82,150 12,12' \
    -fill '#b5121b' -draw 'rectangle 50,18 70,44' -fill '#222222' -draw 'rectangle 48,10 72,20' \
    -fill white -draw 'rectangle 38,78 82,104' \
    -font "$black" -pointsize 11 -fill '#b5121b' -gravity center -annotate +0+11 'COLA 2L'

/usr/bin/python3 - "$here/lista.json" "$tmp/spaghetti.png" "$tmp/soda.png" <<'PY'
import base64, json, sys
out, spaghetti, soda = sys.argv[1:]
def data_url(p):
    with open(p, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode()
doc = {
    "diagnostico": False,
    "som": True,
    "segundos_popup": 8,
    "produtos": [
        {"codbarras": "7891000100103", "nome": "Café Torrado e Moído 500g", "preco": "R$ 18,90",
         "mensagem": "Leve o açúcar cristal 1kg e adoce o seu café da manhã.",
         "codadd": "7891000055120", "foto": "cafe.png"},
        {"codbarras": "7896004000855", "nome": "Leite Integral 1L", "preco": "R$ 4,99",
         "mensagem": "Que tal um achocolatado em pó para acompanhar?",
         "codadd": "7897000200140", "foto": "leite.png"},
        {"codbarras": "7898003300011", "nome": "Pão de Forma Tradicional 500g", "preco": "R$ 8,49",
         "mensagem": "Combine com a manteiga com sal 200g.",
         "codadd": "7898003300479", "foto": "pao.png"},
        {"codbarras": "7892001100154", "nome": "Macarrão Espaguete 500g", "preco": "R$ 5,29",
         "mensagem": "Leve o molho de tomate tradicional 340g.",
         "codadd": "7892001100932", "foto_data": data_url(spaghetti)},
        {"codbarras": "7894007900080", "nome": "Refrigerante Cola 2L", "preco": "R$ 9,99",
         "mensagem": "Aproveite: salgadinho de milho 90g.",
         "codadd": "7897000200522", "foto_data": data_url(soda)},
    ],
}
with open(out, "w", encoding="utf-8") as f:
    json.dump(doc, f, ensure_ascii=False, indent=2)
    f.write("\n")
PY
