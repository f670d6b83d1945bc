-rpage.htm
-ppage.rtf
-dpage.hpj
other
