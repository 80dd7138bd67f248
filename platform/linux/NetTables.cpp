// adapter: NetTables
