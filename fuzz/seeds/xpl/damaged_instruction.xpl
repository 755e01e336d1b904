<?xml version="1.0"?>
<?xplÿversion=1.0?>
<xpl>
  <Entry>
    <URL>http://h/a</URL>
  </Entry>
</xpl>
