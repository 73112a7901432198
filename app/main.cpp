// PLACEHOLDER entry.
int main() { return 0; }
