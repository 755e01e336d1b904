[playlist]
NumberOfEntries=3
File1=a /
File2=kept.mp3
File3=sub//x.mp3
