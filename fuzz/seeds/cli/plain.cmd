page.htm
