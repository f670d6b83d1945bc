-s
-dother.def
-rOUT.RTF
-pproject.hpj
-t
A title
-a3
page.htm
