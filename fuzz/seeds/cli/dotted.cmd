-f
\my.directory\
my.directory\x.htm
