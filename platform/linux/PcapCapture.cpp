// adapter: PcapCapture
