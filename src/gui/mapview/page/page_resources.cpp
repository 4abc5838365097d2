// The map page's files are linked as Qt resources under :/mappage through this
// library; they register themselves when the program starts.
