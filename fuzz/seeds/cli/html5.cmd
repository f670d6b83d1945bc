-s
--html5
-pproject.hpj
getting-started.html