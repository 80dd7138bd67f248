// adapter: Sockets
