// Linked with one floor's library whole and the floors below it: the program
// links only when nothing on that floor calls up into a higher one.
int main() { return 0; }
