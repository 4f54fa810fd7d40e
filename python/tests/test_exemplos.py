"""The examples in the package's docstring still hold."""

import doctest

import cmc7


def test_exemplos_da_documentacao():
    falhas, exemplos = doctest.testmod(cmc7)
    assert exemplos > 0 and falhas == 0
