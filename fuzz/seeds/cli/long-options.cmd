--html5
-a2
--translation=sub\view.htm
-rout.rtf
sub\deep-dive.html