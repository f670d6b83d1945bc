-f
c:\help\
-rc:\sub\deep.rtf
-p.\new.hpj
sub\deep-dive.html
