<?xml version="1.0"?>
<?xpl version=1.0?>
<xpl>
  <Entry>
    <URL Encoding="percent">file:///m/caf%E9%01%25.wav</URL>
    <Title>older raw éÿ bytes â</Title>
    <Token Name="%41%0A" Encoding="percent">%FF</Token>
  </Entry>
</xpl>
