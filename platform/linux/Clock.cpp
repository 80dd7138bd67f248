// adapter: Clock
