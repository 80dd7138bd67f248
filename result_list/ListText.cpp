// list texts
