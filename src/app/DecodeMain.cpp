// PLACEHOLDER: the command-line decoder.
int main() { return 2; }
