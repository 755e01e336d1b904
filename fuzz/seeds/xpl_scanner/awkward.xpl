<?xml version="1.0" encoding="UTF-8"?>
<?xpl version=1.0?>
<!-- kept -->
<xpl>
<Entry><URL>file:///m/a%20b.mp3</URL><Title>A &amp; B &lt;&gt; &apos;&quot; &#233;&#x263A;</Title>
<Author><![CDATA[x <y> & z]]> tail</Author><Duration>  12.5 </Duration><Duration_Type>Verified</Duration_Type>
<Token x="1"	Name =  'genre&amp;' >rock
roll</Token><Token>none</Token><ScanCompletedness>BasicScan</ScanCompletedness></Entry>
<Entry><URL>http://s<b>skip</b>/x</URL><Title/><Title>second</Title><Extra a="b"><URL>no</URL></Extra></Entry>
<Entry/><Entry><Title>no url</Title></Entry>
</xpl>
<?after it?>
