// model rules
