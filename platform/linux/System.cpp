// adapter: System
